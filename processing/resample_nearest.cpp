/*
 * Scales a picture into a target of the same format by taking, for each target pixel, the source
 * pixel at floor(i × source / target) on each axis, clamped to the last. An 8-bit palette picture
 * has its palette copied to the target. Rows are written one at a time, with separate paths for
 * 1-bit, 3-byte, 1-byte and other byte widths, and progress is reported after each row.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "processing/resample_engines.h"

namespace velkaro {

void ResampleNearest(TIEBitmap& source, TIEBitmap& target, TProgressRec progress) {
    const int srcW = source.Width(), srcH = source.Height();
    const int dstW = target.Width(), dstH = target.Height();
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    if (target.PixelFormat() != source.PixelFormat()) return;
    const int bits = source.BitsPerPixel();
    if (source.PixelFormat() == ie8p) source.CopyPaletteTo(target);

    const double columnRatio = static_cast<double>(srcW) / dstW;
    const double rowRatio = static_cast<double>(srcH) / dstH;
    std::vector<int> columnMap(dstW);
    for (int i = 0; i < dstW; ++i)
        columnMap[i] = std::min(static_cast<int>(i * columnRatio), srcW - 1);

    TAccessGuard reading(source, ieAccessRead);
    TAccessGuard writing(target, ieAccessWrite);
    const size_t pixelBytes = static_cast<size_t>(bits / 8);
    for (int r = 0; r < dstH; ++r) {
        const uint8_t* in = source.ScanRow(std::min(static_cast<int>(r * rowRatio), srcH - 1));
        uint8_t* out = target.ScanRow(r);
        if (bits == 1) {
            // The row is cleared first because only the set bits are OR-ed in.
            std::memset(out, 0, static_cast<size_t>(target.RowSize()));
            for (int i = 0; i < dstW; ++i) {
                const int m = columnMap[i];
                if ((in[m >> 3] >> (7 - (m & 7))) & 1) out[i >> 3] |= 0x80 >> (i & 7);
            }
        } else if (pixelBytes == 3) {
            for (int i = 0; i < dstW; ++i) std::memcpy(out + 3 * i, in + 3 * columnMap[i], 3);
        } else if (pixelBytes == 1) {
            for (int i = 0; i < dstW; ++i) out[i] = in[columnMap[i]];
        } else {
            for (int i = 0; i < dstW; ++i) {
                std::memcpy(out + pixelBytes * i, in + pixelBytes * columnMap[i], pixelBytes);
            }
        }
        // The first row reports 0, and the + 0.5 keeps the last report below 100.
        progress.ReportPercent(static_cast<int32_t>(r * 100 / (dstH + 0.5)));
    }
}

}  // namespace velkaro
