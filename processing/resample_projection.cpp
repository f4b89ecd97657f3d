// Projection to one bit: each output pixel covers a block of source pixels, and one dark
// (black wins) or light (white wins) pixel in the block decides it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "processing/resample_engines.h"

namespace velkaro {
namespace {

// Source pixel x of a row is dark (black wins) or light (white wins).
bool Decisive(const uint8_t* row, int x, TIEPixelFormat format, bool whiteWins) {
    if (format == ie1g) {
        const bool set = (row[x >> 3] >> (7 - (x & 7))) & 1;
        return whiteWins ? set : !set;
    }
    const uint8_t* p = row + 3 * x;
    if (whiteWins) return p[0] > 128 && p[1] > 128 && p[2] > 128;
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
}

}  // namespace

void ResampleProjection(TIEBitmap& source, TIEBitmap& target, bool whiteWins) {
    const TIEPixelFormat format = source.PixelFormat();
    if (format != ie24RGB && format != ie1g) return;
    const int srcW = source.Width(), srcH = source.Height();
    const int dstW = target.Width(), dstH = target.Height();
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    if (target.PixelFormat() != ie1g && !target.Allocate(dstW, dstH, ie1g)) return;

    // Output column i covers source columns m(i - 1) to m(i); the first only column 0.
    const double columnRatio = static_cast<double>(srcW) / dstW;
    const double rowRatio = static_cast<double>(srcH) / dstH;
    auto columnAt = [&](int i) { return std::min(static_cast<int>(i * columnRatio), srcW - 1); };
    auto rowAt = [&](int r) { return std::min(static_cast<int>(rowRatio * r), srcH - 1); };
    std::vector<int> firstColumn(dstW), lastColumn(dstW);
    for (int i = 0; i < dstW; ++i) {
        firstColumn[i] = i == 0 ? 0 : columnAt(i - 1);
        lastColumn[i] = i == 0 ? 0 : columnAt(i);
    }

    TAccessGuard reading(source, ieAccessRead);
    TAccessGuard writing(target, ieAccessWrite);
    const size_t rowBytes = static_cast<size_t>(target.RowSize());
    std::vector<uint8_t> out(rowBytes);
    for (int r = 0; r < dstH; ++r) {
        std::memset(out.data(), whiteWins ? 0x00 : 0xFF, rowBytes);
        const int firstRow = r == 0 ? 0 : rowAt(r - 1);
        const int lastRow = r == 0 ? 0 : rowAt(r);
        for (int y = firstRow; y <= lastRow; ++y) {
            const uint8_t* row = source.ScanRow(y);
            for (int i = 0; i < dstW; ++i) {
                bool hit = false;
                for (int x = firstColumn[i]; x <= lastColumn[i] && !hit; ++x) {
                    hit = Decisive(row, x, format, whiteWins);
                }
                if (!hit) continue;
                const uint8_t bit = static_cast<uint8_t>(0x80 >> (i & 7));
                if (whiteWins)
                    out[i >> 3] |= bit;
                else
                    out[i >> 3] &= static_cast<uint8_t>(~bit);
            }
        }
        std::memcpy(target.ScanRow(r), out.data(), rowBytes);
    }
}

}  // namespace velkaro
