// Run-length encoded BMP data (8 and 4 bits per pixel).
#include <algorithm>

#include "formats/bmp/bmpdecode.h"

namespace velkaro {

void DecodeBmpRle(std::span<const uint8_t> data, bool rle4, TRowSink& sink) {
    const int64_t length = static_cast<int64_t>(data.size());
    const int64_t width = sink.Width();
    const int64_t height = sink.Height();
    int64_t x = 0;
    int64_t fileRow = 0;
    uint8_t* row = sink.Row(0);
    // RLE8 piles pixels beyond the right edge onto the row's last pixel; RLE4 drops them (the
    // sink ignores them).
    auto put = [&](uint8_t index) {
        sink.PutIndex(row, rle4 ? x : std::min(x, width - 1), index);
        ++x;
    };
    auto nibble = [](uint8_t byte, int64_t i) -> uint8_t {
        return (i & 1) == 0 ? byte >> 4 : byte & 0x0F;
    };

    // Data are complete when they mark the end of the bitmap or reach past its last row.
    bool complete = false;
    int64_t p = 0;
    while (p + 2 <= length) {
        const uint8_t count = data[p];
        const uint8_t value = data[p + 1];
        p += 2;
        if (count > 0) {  // a run
            for (int64_t i = 0; i < count; ++i) put(rle4 ? nibble(value, i) : value);
            continue;
        }
        if (value == 0) {  // end of line
            ++fileRow;
            x = 0;
            if (sink.Progress(fileRow)) return;
            if (fileRow >= height) {
                complete = true;
                break;
            }
            row = sink.Row(fileRow);
        } else if (value == 1) {  // end of bitmap
            complete = true;
            break;
        } else if (value == 2) {  // delta
            if (p + 2 > length) break;
            x += data[p];
            const int64_t rowsOn = data[p + 1];
            p += 2;
            if (rowsOn > 0) {
                fileRow += rowsOn;
                if (fileRow >= height) {
                    complete = true;
                    break;
                }
                row = sink.Row(fileRow);
            }
        } else {  // an absolute group of `value` pixels
            const int64_t bytes = rle4 ? (value + 1) / 2 : value;
            const int64_t available = std::min(bytes, length - p);
            const int64_t pixelsThere = rle4 ? std::min<int64_t>(value, available * 2) : available;
            for (int64_t i = 0; i < pixelsThere; ++i) {
                put(rle4 ? nibble(data[p + i / 2], i) : data[p + i]);
            }
            if (available < bytes) break;
            p += bytes + (bytes & 1);
        }
    }
    if (!complete) sink.EndedEarly(fileRow);
}

}  // namespace velkaro
