#include "formats/psd/psdchannel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

// The 8-bit value of sample x: the byte, or the high byte of a 16-bit sample.
uint8_t Sample8(const std::vector<uint8_t>& samples, int64_t x, bool wide) {
    return samples[static_cast<size_t>(wide ? 2 * x : x)];
}

// Samples of colour channel `id` into their place in each pixel of `row`.
void StoreColour(const TPsdHeader& header, int32_t id, const std::vector<uint8_t>& samples,
                 int64_t width, TIEPixelFormat format, uint8_t* row) {
    const bool wide = header.depth == 16;
    switch (format) {
        case ie1g:
            // The file's 1 is black, the buffer's 1 white.
            for (size_t i = 0; i < samples.size(); ++i) row[i] = static_cast<uint8_t>(~samples[i]);
            return;
        case ieGray16:
        case ieRGB48: {
            const int64_t words = format == ieRGB48 ? 3 : 1;
            for (int64_t x = 0; x < width; ++x) {
                const uint16_t value = GetBE16(&samples[static_cast<size_t>(2 * x)]);
                std::memcpy(row + (x * words + id) * 2, &value, 2);
            }
            return;
        }
        default:
            break;
    }
    const int64_t pixelBytes = BitsPerPixelOf(format) / 8;
    // B,G,R order for RGB; Lab's a and b are stored around 128 and kept as signed bytes.
    const int64_t offset = format == ie24RGB ? 2 - id : id;
    const uint8_t shift = format == ieCIELab && id > 0 ? 128 : 0;
    for (int64_t x = 0; x < width; ++x) {
        row[x * pixelBytes + offset] = static_cast<uint8_t>(Sample8(samples, x, wide) - shift);
    }
}

// The columns of a decoded row that fall inside the target's alpha plane.
struct TAlphaSpan {
    uint8_t* row = nullptr;  // the plane's row, null when the row lies outside
    int64_t first = 0;       // first and past-the-last decoded column inside
    int64_t last = 0;
};

TAlphaSpan AlphaSpan(const TPsdTarget& target, int64_t y, int64_t width) {
    TAlphaSpan span;
    const int64_t row = target.top + y;
    if (row < 0 || row >= target.alpha->Height()) return span;
    span.first = std::max<int64_t>(0, -target.left);
    span.last = std::min<int64_t>(width, target.alpha->Width() - target.left);
    if (span.first < span.last) span.row = target.alpha->ScanRow(static_cast<int32_t>(row));
    return span;
}

void StoreAlpha(const TPsdTarget& target, const std::vector<uint8_t>& samples, int64_t y,
                int64_t width, bool wide) {
    const TAlphaSpan span = AlphaSpan(target, y, width);
    if (span.row == nullptr) return;
    for (int64_t x = span.first; x < span.last; ++x) {
        span.row[target.left + x] = Sample8(samples, x, wide);
    }
}

void StoreTransparentIndex(const TPsdTarget& target, const std::vector<uint8_t>& indices, int64_t y,
                           int64_t width) {
    const TAlphaSpan span = AlphaSpan(target, y, width);
    if (span.row == nullptr) return;
    for (int64_t x = span.first; x < span.last; ++x) {
        span.row[target.left + x] =
            indices[static_cast<size_t>(x)] == target.transparentIndex ? 0 : 255;
    }
}

}  // namespace

TPsdChannelKind PsdChannelKind(const TPsdHeader& header, int32_t id) {
    if (id >= 0 && id < header.ColourChannels()) return TPsdChannelKind::Colour;
    // Bitmap and indexed pictures use their one channel only.
    if (header.mode == pmBitmap || header.mode == pmIndexed) return TPsdChannelKind::Ignored;
    if (id == -1 || id == header.ColourChannels()) return TPsdChannelKind::Alpha;
    return TPsdChannelKind::Ignored;
}

bool DecodePsdChannel(TPsdRowReader& rows, const TPsdHeader& header, int32_t id, int64_t width,
                      int64_t height, const TPsdTarget& target, TPsdRowProgress& counter) {
    const TPsdChannelKind kind = PsdChannelKind(header, id);
    TIEBitmap* pixels = kind == TPsdChannelKind::Colour ? target.pixels : nullptr;
    TIEMask* alpha = kind == TPsdChannelKind::Alpha ? target.alpha : nullptr;
    const bool indexAlpha = kind == TPsdChannelKind::Colour && header.mode == pmIndexed &&
                            target.alpha != nullptr && target.transparentIndex >= 0;
    if (pixels == nullptr && alpha == nullptr && !indexAlpha) {
        rows.Skip(height);
        return true;
    }
    std::vector<uint8_t> samples(static_cast<size_t>(header.RowBytes(width)));
    for (int64_t y = 0; y < height; ++y) {
        if (!rows.Next(samples)) return false;
        const int row = static_cast<int>(y);
        if (pixels) {
            if (uint8_t* out = pixels->ScanRow(row)) {
                StoreColour(header, id, samples, width, pixels->PixelFormat(), out);
            }
        }
        if (alpha) StoreAlpha(target, samples, y, width, header.depth == 16);
        if (indexAlpha) StoreTransparentIndex(target, samples, y, width);
        counter.progress.Report(++counter.rowsDone);
        if (counter.progress.IsAborting()) return false;
    }
    return true;
}

}  // namespace velkaro
