// Area-integrating resampling: along a reducing axis each output pixel averages the source
// pixels its footprint covers, weighted by the covered length; along an enlarging axis its
// sample is interpolated (linearly or by cubic convolution) and clamped to the channel range.
#include <algorithm>
#include <cmath>
#include <vector>

#include "processing/resample_engines.h"

namespace velkaro {
namespace {

// One source row or column index and the share it contributes to an output sample.
struct TAreaWeight {
    int index = 0;
    double weight = 0;
};

struct TAreaAxis {
    bool interpolated = false;  // enlarging: the sample is clamped to the channel range
    std::vector<int> offsets;   // entries of output i: offsets[i] .. offsets[i + 1]
    std::vector<TAreaWeight> entries;
};

// Cubic convolution kernel with a = −1: 1 at distance 0, and 0 at distances 1 and 2. For a centre
// halfway between samples the four weights are −0.125, 0.625, 0.625 and −0.125, summing to 1. The
// negative lobes can overshoot the channel range, hence the clamping.
double CubicWeight(double distance) {
    const double t = std::fabs(distance);
    if (t < 1) return t * t * t - 2 * t * t + 1;
    if (t < 2) return -t * t * t + 5 * t * t - 8 * t + 4;
    return 0;
}

// Weights already divided by the footprint length, so each output is a weighted sum.
TAreaAxis BuildAreaAxis(int sourceSize, int targetSize, bool bicubic) {
    TAreaAxis axis;
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    axis.interpolated = ratio < 1;
    axis.offsets.push_back(0);
    for (int i = 0; i < targetSize; ++i) {
        if (ratio >= 1) {
            // Reducing: output i covers source span [i × ratio, (i + 1) × ratio). Example 5 → 2,
            // ratio 2.5: output 0 takes columns 0, 1, 2 with weights 0.4, 0.4, 0.2, and output 1
            // takes 2, 3, 4 with 0.2, 0.4, 0.4.
            const double from = i * ratio;
            // The cap stops float rounding from reaching past the last source pixel.
            const double to = std::min((i + 1) * ratio, static_cast<double>(sourceSize));
            for (int k = static_cast<int>(from); k < to && k < sourceSize; ++k) {
                const double covered = std::min<double>(k + 1, to) - std::max<double>(k, from);
                if (covered > 0) axis.entries.push_back({k, covered / ratio});
            }
        } else {
            // Enlarging: output pixel centres are mapped onto the source. Example 2 → 4, ratio
            // 0.5: output 0 has centre −0.25, base −1 and t 0.75, and both taps clamp to index 0,
            // repeating the edge pixel.
            const double centre = (i + 0.5) * ratio - 0.5;
            const int base = static_cast<int>(std::floor(centre));
            const double t = centre - base;
            auto add = [&](int k, double weight) {
                axis.entries.push_back({std::clamp(k, 0, sourceSize - 1), weight});
            };
            if (bicubic) {
                for (int m = -1; m <= 2; ++m) add(base + m, CubicWeight(centre - (base + m)));
            } else {
                add(base, 1 - t);
                add(base + 1, t);
            }
        }
        // Closing each output's slice here gives offsets its targetSize + 1 entries.
        axis.offsets.push_back(static_cast<int>(axis.entries.size()));
    }
    return axis;
}

// The vertical pass comes first: each output row sums its weighted source rows into a double
// buffer of full source width. That buffer is clamped when rows are interpolated, so the
// horizontal pass starts from in-range values. The horizontal pass then combines the buffer per
// output pixel and channel. Channels stay interleaved, so entry index × channels + c finds channel
// c.
template <typename Sample>
void RunArea(TIEBitmap& source, TIEBitmap& target, int channels, double maximum, bool bicubic) {
    const int srcW = source.Width(), srcH = source.Height();
    const int dstW = target.Width(), dstH = target.Height();
    const TAreaAxis columns = BuildAreaAxis(srcW, dstW, bicubic);
    const TAreaAxis rows = BuildAreaAxis(srcH, dstH, bicubic);
    const size_t sourceValues = static_cast<size_t>(srcW) * channels;
    std::vector<double> vertical(sourceValues);
    for (int r = 0; r < dstH; ++r) {
        std::fill(vertical.begin(), vertical.end(), 0.0);
        for (int e = rows.offsets[r]; e < rows.offsets[r + 1]; ++e) {
            const auto* in = reinterpret_cast<const Sample*>(source.ScanRow(rows.entries[e].index));
            const double weight = rows.entries[e].weight;
            for (size_t x = 0; x < sourceValues; ++x) vertical[x] += weight * in[x];
        }
        if (rows.interpolated) {
            for (double& v : vertical) v = std::clamp(v, 0.0, maximum);
        }
        auto* out = reinterpret_cast<Sample*>(target.ScanRow(r));
        for (int i = 0; i < dstW; ++i) {
            for (int c = 0; c < channels; ++c) {
                double value = 0;
                for (int e = columns.offsets[i]; e < columns.offsets[i + 1]; ++e) {
                    value += columns.entries[e].weight *
                             vertical[static_cast<size_t>(columns.entries[e].index) * channels + c];
                }
                // nearbyint rounds in the current rounding mode, to nearest even by default,
                // before the final clamp and narrowing.
                value = std::clamp(std::nearbyint(value), 0.0, maximum);
                out[static_cast<size_t>(i) * channels + c] = static_cast<Sample>(value);
            }
        }
    }
}

}  // namespace

// Returns without writing when the target's format differs or either picture has no area; other
// formats fall through the switch untouched. The guards hold read and write access for the whole
// run.
void ResampleAreaIntegrating(TIEBitmap& source, TIEBitmap& target, bool bicubic) {
    const TIEPixelFormat format = source.PixelFormat();
    if (target.PixelFormat() != format || target.Width() <= 0 || target.Height() <= 0) return;
    if (source.Width() <= 0 || source.Height() <= 0) return;
    TAccessGuard reading(source, ieAccessRead);
    TAccessGuard writing(target, ieAccessWrite);
    switch (format) {
        case ie24RGB:
            RunArea<uint8_t>(source, target, 3, 255, bicubic);
            break;
        case ie8g:
            RunArea<uint8_t>(source, target, 1, 255, bicubic);
            break;
        case ieRGB48:
            RunArea<uint16_t>(source, target, 3, 65535, bicubic);
            break;
        case ieGray16:
            RunArea<uint16_t>(source, target, 1, 65535, bicubic);
            break;
        default:
            break;
    }
}

}  // namespace velkaro
