// Fixed-point linear interpolation and box averaging, for 8-bit channels and for bits.
#include <algorithm>
#include <cstring>
#include <vector>

#include "processing/resample_engines.h"

namespace velkaro {
namespace {

// Per output position along one axis: either a linear step between `first` and `second`
// with a 17-bit fraction, or a box from `first` to `second` inclusive.
struct TAxisStep {
    int first = 0;
    int second = 0;
    // Fraction is position minus first in units of 2^-17, so 0.5 is 65536; box steps leave it 0.
    int32_t fraction = 0;
};

struct TAxisMap {
    bool linear = false;
    std::vector<TAxisStep> steps;
};

// `forceLinear` keeps the linear rule on a reducing axis; `columns` adds the small bias the
// column boxes take before their last truncation.
TAxisMap BuildAxisMap(int sourceSize, int targetSize, bool forceLinear, bool columns) {
    TAxisMap map;
    const double ratio = static_cast<double>(targetSize) / sourceSize;
    // Only an enlarging axis (ratio above 1) takes the linear rule unless forceLinear is set; an
    // equal or smaller size takes boxes.
    map.linear = forceLinear || ratio > 1;
    map.steps.resize(targetSize);
    for (int i = 0; i < targetSize; ++i) {
        TAxisStep& step = map.steps[i];
        if (map.linear) {
            // With source 4 and target 8 (ratio 2), i = 3 gives position 1.5: first 1, second 2,
            // fraction 65536. For i = 7, position 3.5 gives first 3, and second is clamped to 3,
            // so the last column repeats.
            const double position = i / ratio;
            const int whole = std::min(static_cast<int>(position), sourceSize - 1);
            step.first = whole;
            step.second = std::min(whole + 1, sourceSize - 1);
            step.fraction = static_cast<int32_t>((position - whole) * 131072);
        } else {
            // With source 10 and target 4 (ratio 0.4), i = 1 has first 2 and end 5, so the box is
            // 2..5 and shares column 2 with the box before it. The 1e-10 lifts a column end that
            // lands a hair below a whole number up to it before truncation.
            const double end = std::min(i + 1, targetSize - 1) / ratio + (columns ? 1e-10 : 0);
            step.first = std::min(static_cast<int>(i / ratio), sourceSize - 1);
            // The clamp keeps second at least first and inside the source, so every box holds at
            // least one pixel.
            step.second = std::clamp(static_cast<int>(end), step.first, sourceSize - 1);
        }
    }
    return map;
}

inline int32_t Interpolate(int32_t a, int32_t b, int32_t fraction) {
    // |b - a| ≤ 255 and fraction < 2^17, so the product stays below 2^25. The shift floors: a =
    // 20, b = 10, fraction 1 gives 20 + (-10 >> 17) = 19.
    return a + (((b - a) * fraction) >> 17);  // arithmetic shift keeps the sign
}

// One row of `channels`-interleaved bytes along an axis map.
void ResampleRow(const TAxisMap& map, const uint8_t* in, int channels, uint8_t* out) {
    const int count = static_cast<int>(map.steps.size());
    for (int i = 0; i < count; ++i) {
        const TAxisStep& step = map.steps[i];
        for (int c = 0; c < channels; ++c) {
            if (map.linear) {
                out[i * channels + c] = static_cast<uint8_t>(Interpolate(
                    in[step.first * channels + c], in[step.second * channels + c], step.fraction));
            } else {
                int32_t sum = 0;
                for (int k = step.first; k <= step.second; ++k) sum += in[k * channels + c];
                // The average truncates, so a box of 3 bytes summing to 8 gives 2.
                out[i * channels + c] = static_cast<uint8_t>(sum / (step.second - step.first + 1));
            }
        }
    }
}

// Vertical step of an axis map over rows of a scratch image.
void ResampleColumn(const TAxisStep& step, bool linear, const uint8_t* scratch, size_t stride,
                    size_t bytes, uint8_t* out) {
    const uint8_t* a = scratch + stride * step.first;
    if (linear) {
        const uint8_t* b = scratch + stride * step.second;
        for (size_t x = 0; x < bytes; ++x) {
            out[x] = static_cast<uint8_t>(Interpolate(a[x], b[x], step.fraction));
        }
        return;
    }
    const int rows = step.second - step.first + 1;
    for (size_t x = 0; x < bytes; ++x) {
        int32_t sum = 0;
        for (int k = 0; k < rows; ++k) sum += a[stride * k + x];
        out[x] = static_cast<uint8_t>(sum / rows);
    }
}

void CopyRows(TIEBitmap& source, TIEBitmap& target) {
    // Only the shorter of the two row sizes is copied, so neither row is overrun.
    const size_t bytes = static_cast<size_t>(std::min(source.RowSize(), target.RowSize()));
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* in = source.ScanRow(y);
        std::memcpy(target.ScanRow(y), in, bytes);
    }
}

// Both passes of the fixed-point engine. `readRow` yields `channels`-interleaved bytes of
// source row y; `writeRow` takes target row r.
template <typename ReadRow, typename WriteRow>
void RunFixedPoint(int srcW, int srcH, int dstW, int dstH, int channels, bool forceLinear,
                   ReadRow readRow, WriteRow writeRow) {
    const TAxisMap columns = BuildAxisMap(srcW, dstW, forceLinear, true);
    const TAxisMap rows = BuildAxisMap(srcH, dstH, forceLinear, false);
    const size_t stride = static_cast<size_t>(dstW) * channels;
    // All srcH rows of the first pass are kept at target width, so scratch takes srcH × dstW ×
    // channels bytes.
    std::vector<uint8_t> scratch(stride * srcH);
    // The pointer from readRow is used only until ResampleRow returns, so a reader may refill one
    // buffer for every row, as the bit reader below does.
    for (int y = 0; y < srcH; ++y) ResampleRow(columns, readRow(y), channels, &scratch[stride * y]);
    std::vector<uint8_t> out(stride);
    for (int r = 0; r < dstH; ++r) {
        ResampleColumn(rows.steps[r], rows.linear, scratch.data(), stride, stride, out.data());
        writeRow(r, out.data());
    }
}

bool BitSet(const uint8_t* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

void ResampleFixedPoint(TIEBitmap& source, TIEBitmap& target) {
    const TIEPixelFormat format = source.PixelFormat();
    if (format != ie24RGB && format != ie8g) return;
    if (target.PixelFormat() != format || target.Width() <= 0 || target.Height() <= 0) return;
    const int srcW = source.Width(), srcH = source.Height();
    const int dstW = target.Width(), dstH = target.Height();
    TAccessGuard reading(source, ieAccessRead);
    TAccessGuard writing(target, ieAccessWrite);
    // Equal sizes are copied byte for byte and are not filtered.
    if (srcW == dstW && srcH == dstH) {
        CopyRows(source, target);
        return;
    }
    const int channels = format == ie24RGB ? 3 : 1;
    const size_t bytes = static_cast<size_t>(dstW) * channels;
    RunFixedPoint(
        srcW, srcH, dstW, dstH, channels, false, [&](int y) { return source.ScanRow(y); },
        [&](int r, const uint8_t* row) { std::memcpy(target.ScanRow(r), row, bytes); });
}

void ResampleBitsLinearOrBox(TIEBitmap& source, TIEBitmap& target) {
    if (source.PixelFormat() != ie1g || target.Width() <= 0 || target.Height() <= 0) return;
    const int srcW = source.Width(), srcH = source.Height();
    const int dstW = target.Width(), dstH = target.Height();
    TAccessGuard reading(source, ieAccessRead);
    if (srcW == dstW && srcH == dstH) {
        // At equal size the target is reallocated as 1-bit, so it stays 1-bit. Every other path
        // below needs a 24-bit target.
        if (!target.Allocate(dstW, dstH, ie1g)) return;
        TAccessGuard writing(target, ieAccessWrite);
        CopyRows(source, target);
        return;
    }
    if (target.PixelFormat() != ie24RGB) return;
    TAccessGuard writing(target, ieAccessWrite);
    auto writeGrey = [&](int r, const uint8_t* values) {
        uint8_t* row = target.ScanRow(r);
        for (int i = 0; i < dstW; ++i) row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = values[i];
    };

    // If either axis keeps or grows its size, both axes take the linear rule, even an axis that
    // shrinks.
    if (dstW >= srcW || dstH >= srcH) {
        std::vector<uint8_t> levels(srcW);
        RunFixedPoint(
            srcW, srcH, dstW, dstH, 1, true,
            [&](int y) {
                const uint8_t* row = source.ScanRow(y);
                for (int x = 0; x < srcW; ++x) levels[x] = BitSet(row, x) ? 255 : 0;
                return levels.data();
            },
            writeGrey);
        return;
    }

    // Both axes reduce: truncated average of each output pixel's box.
    const TAxisMap columns = BuildAxisMap(srcW, dstW, false, true);
    const TAxisMap rows = BuildAxisMap(srcH, dstH, false, false);
    std::vector<int32_t> columnSums(static_cast<size_t>(dstW) * srcH);
    for (int y = 0; y < srcH; ++y) {
        const uint8_t* row = source.ScanRow(y);
        for (int i = 0; i < dstW; ++i) {
            int32_t sum = 0;
            for (int x = columns.steps[i].first; x <= columns.steps[i].second; ++x) {
                // Each set bit adds a full level of 255, so a column sum is at most 255 times the
                // box width.
                if (BitSet(row, x)) sum += 255;
            }
            columnSums[static_cast<size_t>(y) * dstW + i] = sum;
        }
    }
    std::vector<uint8_t> out(dstW);
    for (int r = 0; r < dstH; ++r) {
        const TAxisStep& rowStep = rows.steps[r];
        for (int i = 0; i < dstW; ++i) {
            // The sum is 64-bit because it adds column sums over a whole row box, which can pass
            // the 32-bit range.
            int64_t sum = 0;
            for (int y = rowStep.first; y <= rowStep.second; ++y) {
                sum += columnSums[static_cast<size_t>(y) * dstW + i];
            }
            // Count is the area of the box. For example, 3 rows by 2 columns with 4 set bits gives
            // 1020 / 6 = 170.
            const int64_t count = static_cast<int64_t>(rowStep.second - rowStep.first + 1) *
                                  (columns.steps[i].second - columns.steps[i].first + 1);
            out[i] = static_cast<uint8_t>(sum / count);
        }
        writeGrey(r, out.data());
    }
}

}  // namespace velkaro
