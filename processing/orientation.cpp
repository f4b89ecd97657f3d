#include "processing/orientation.h"

#include <cstring>
#include <new>
#include <vector>

#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Where the pixel at (x, y) of the upright picture comes from in the stored one, for a
// stored picture of width w and height h.
struct TSourceMapping {
    bool swapsAxes;
    void (*map)(int x, int y, int w, int h, int& sx, int& sy);
};

TSourceMapping MappingFor(int32_t orientation) {
    switch (orientation) {
        case 2:
            return {false, [](int x, int y, int w, int, int& sx, int& sy) {
                        sx = w - 1 - x;
                        sy = y;
                    }};
        case 3:
            return {false, [](int x, int y, int w, int h, int& sx, int& sy) {
                        sx = w - 1 - x;
                        sy = h - 1 - y;
                    }};
        case 4:
            return {false, [](int x, int y, int, int h, int& sx, int& sy) {
                        sx = x;
                        sy = h - 1 - y;
                    }};
        case 5:
            return {true, [](int x, int y, int, int, int& sx, int& sy) {
                        sx = y;
                        sy = x;
                    }};
        case 6:
            return {true, [](int x, int y, int, int h, int& sx, int& sy) {
                        sx = y;
                        sy = h - 1 - x;
                    }};
        case 7:
            return {true, [](int x, int y, int w, int h, int& sx, int& sy) {
                        sx = w - 1 - y;
                        sy = h - 1 - x;
                    }};
        case 8:
            return {true, [](int x, int y, int w, int, int& sx, int& sy) {
                        sx = w - 1 - y;
                        sy = x;
                    }};
        default:
            return {false, nullptr};
    }
}

}  // namespace

bool UndoExifOrientation(TIEBitmap& bitmap, int32_t orientation) {
    const TSourceMapping mapping = MappingFor(orientation);
    const int bitsPerPixel = bitmap.BitsPerPixel();
    if (!mapping.map || bitmap.IsEmpty() || bitsPerPixel % 8 != 0) return true;
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    const size_t pixelSize = static_cast<size_t>(bitsPerPixel / 8);
    const size_t storedRowSize = static_cast<size_t>(w) * pixelSize;

    // The stored rows are gathered first: a turn reads every stored row for each output row,
    // and rows in a temporary file are only reachable one at a time.
    std::vector<uint8_t> stored;
    try {
        stored.resize(storedRowSize * static_cast<size_t>(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        std::memcpy(stored.data() + storedRowSize * y, bitmap.ScanRow(y), storedRowSize);
    }
    const int outWidth = mapping.swapsAxes ? h : w;
    const int outHeight = mapping.swapsAxes ? w : h;
    // A quarter turn needs a buffer of the other shape; it is built aside so that a failed
    // allocation leaves the picture as it was.
    TIEBitmap turned;
    TIEBitmap& target = mapping.swapsAxes ? turned : bitmap;
    if (mapping.swapsAxes && !turned.Allocate(outWidth, outHeight, bitmap.PixelFormat())) {
        return false;
    }
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* row = target.ScanRow(y);
        for (int x = 0; x < outWidth; ++x) {
            int sx = 0, sy = 0;
            mapping.map(x, y, w, h, sx, sy);
            std::memcpy(row + pixelSize * x, stored.data() + storedRowSize * sy + pixelSize * sx,
                        pixelSize);
        }
    }
    target.ReleaseRows();
    if (mapping.swapsAxes) bitmap.Assign(turned);
    return true;
}

}  // namespace velkaro
