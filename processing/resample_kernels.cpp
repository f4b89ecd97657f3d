/*
 * Supplies eight filter kernels chosen by number and turns a kernel into per-output lists of
 * integer weights. The TContributorTable constructor centres the kernel on each target position i
 * / scale and samples it at every source index in reach. It scales each sample by 256, rounds it
 * and drops zeros. Indexes past either edge are mirrored back inside, and each list's weight sum
 * and absolute sum are recorded. BuildDense then adds a zero-padded int16 copy for each list whose
 * indexes rise strictly and whose weights fit in 16 bits.
 */
#include "processing/resample_kernels.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace velkaro {
namespace {

double Triangle(double x) {
    const double a = std::fabs(x);
    return a < 1 ? 1 - a : 0;
}

double Hermite(double x) {
    const double a = std::fabs(x);
    return a < 1 ? (2 * a - 3) * (a * a) + 1 : 0;
}

double Bell(double x) {
    const double a = std::fabs(x);
    if (a < 0.5) return 0.75 - a * a;
    if (a < 1.5) {
        const double t = a - 1.5;
        return 0.5 * (t * t);
    }
    return 0;
}

double BSpline(double x) {
    const double a = std::fabs(x);
    if (a < 1) {
        const double a2 = a * a;
        return 0.5 * a2 * a - a2 + 2.0 / 3.0;
    }
    if (a < 2) {
        const double t = 2 - a;
        return t * t * t / 6;
    }
    return 0;
}

double Sinc(double t) {
    if (t == 0) return 1;
    const double pt = std::numbers::pi * t;  // rounded to a double before the sine
    return std::sin(pt) / pt;
}

double Lanczos3(double x) {
    const double a = std::fabs(x);
    return a < 3 ? Sinc(a) * Sinc(a / 3) : 0;
}

double Mitchell(double x) {
    const double a = std::fabs(x);
    const double a2 = a * a;
    const double a3 = a2 * a;
    if (a < 1) return (7 * a3 - 12 * a2 + 16.0 / 3.0) / 6;
    if (a < 2) return (-(7.0 / 3.0) * a3 + 12 * a2 - 20 * a + 32.0 / 3.0) / 6;
    return 0;
}

double Nearest(double x) {
    // The interval is half-open, (-0.5, 0.5], so a sample exactly halfway between two pixels
    // counts for only one of them.
    return x > -0.5 && x <= 0.5 ? 1 : 0;
}

double Linear(double x) {
    if (x >= -1 && x < 0) return x + 1;
    if (x >= 0 && x < 1) return 1 - x;
    return 0;
}

constexpr TResampleKernel kKernels[] = {
    {&Triangle, 1.0}, {&Hermite, 1.0},  {&Bell, 1.5},    {&BSpline, 2.0},
    {&Lanczos3, 3.0}, {&Mitchell, 2.0}, {&Nearest, 1.0}, {&Linear, 1.0},
};

// Halves go to the even neighbour (the default rounding mode).
int32_t RoundWeight(long double value) {
    return static_cast<int32_t>(std::llrint(value));
}

// Mirrors an index that falls outside 0..size-1 back into the picture, then clamps it.
int32_t MirrorIndex(int64_t j, int size) {
    // With size 5: j = -2 gives 2, j = 5 gives 4, j = 6 gives 3, and j = 12 mirrors to -3, which
    // the clamp turns into 0.
    int64_t n = j;
    if (j < 0)
        n = -j;
    else if (j >= size)
        n = 2 * static_cast<int64_t>(size) - 1 - j;
    if (n < 0) n = 0;
    if (n > size - 1) n = size - 1;
    return static_cast<int32_t>(n);
}

}  // namespace

TResampleKernel KernelForFilter(int filter) {
    // Filter numbers 1 to 8 index kKernels; any other value yields a kernel with a null function.
    if (filter < 1 || filter > 8) return {};
    return kKernels[filter - 1];
}

TContributorTable::TContributorTable(int sourceSize, int targetSize,
                                     const TResampleKernel& kernel) {
    // Using (target - 1) / (source - 1) lines up the first and last pixels. For example, source 5
    // and target 9 give scale 2, so i = 8 centres on 4. The plain ratio is used when either side
    // is 1, which avoids a zero divisor.
    const double scale = (sourceSize == 1 || targetSize == 1)
                             ? static_cast<double>(targetSize) / sourceSize
                             : static_cast<double>(targetSize - 1) / (sourceSize - 1);
    offsets_.reserve(static_cast<size_t>(targetSize) + 1);
    offsets_.push_back(0);
    weightSums_.reserve(targetSize);
    absoluteSums_.reserve(targetSize);
    const bool enlarging = scale >= 1;
    // When reducing, the reach widens by 1 / scale, and each sample is taken at the distance
    // divided by stretch and weighted by 1 / stretch. At scale 0.5 the reach doubles, samples are
    // taken at half distance, and the weights are halved.
    const double width = enlarging ? kernel.support : kernel.support / scale;
    const double stretch = 1 / scale;
    for (int i = 0; i < targetSize; ++i) {
        const double centre = i / scale;
        const auto left = static_cast<int64_t>(std::floor(centre - width));
        const auto right = static_cast<int64_t>(std::ceil(centre + width));
        int32_t sum = 0;
        int32_t absoluteSum = 0;
        for (int64_t j = left; j <= right; ++j) {
            int32_t weight;
            if (enlarging) {
                const double x = centre - static_cast<double>(j);
                weight = RoundWeight(static_cast<long double>(kernel.function(x)) * 256);
            } else {
                const double x = (centre - static_cast<double>(j)) / stretch;
                weight = RoundWeight(static_cast<long double>(kernel.function(x)) * 256 /
                                     static_cast<long double>(stretch));
            }
            // Zero weights are left out, so a list holds only source indexes that contribute.
            if (weight == 0) continue;
            // Near an edge, mirroring can give the same index twice or a falling index, which is
            // why BuildDense checks the order.
            entries_.push_back({MirrorIndex(j, sourceSize), weight});
            sum += weight;
            absoluteSum += std::abs(weight);
        }
        offsets_.push_back(static_cast<int32_t>(entries_.size()));
        weightSums_.push_back(sum);
        absoluteSums_.push_back(absoluteSum);
    }
    denseStart_.assign(targetSize, 0);
    denseLength_.assign(targetSize, 0);
    denseOffset_.assign(targetSize, 0);
    for (int i = 0; i < targetSize; ++i) BuildDense(i);
}

void TContributorTable::BuildDense(int i) {
    const TContributor* first = Begin(i);
    const TContributor* last = End(i);
    if (first == last) return;
    for (const TContributor* c = first + 1; c != last; ++c) {
        // A repeated or falling index leaves this list without a dense form, so HasDense stays
        // false for it.
        if (c->index <= (c - 1)->index) return;
    }
    for (const TContributor* c = first; c != last; ++c) {
        if (c->weight < std::numeric_limits<int16_t>::min() ||
            c->weight > std::numeric_limits<int16_t>::max())
            return;
    }
    const int32_t start = first->index;
    const int32_t span = (last - 1)->index - start + 1;
    // The span is rounded up to whole groups of 16: a span of 5 becomes 16, and a span of 17
    // becomes 32.
    const int32_t padded = (span + 15) / 16 * 16;
    denseStart_[i] = start;
    denseLength_[i] = padded;
    denseOffset_[i] = static_cast<int32_t>(denseWeights_.size());
    denseWeights_.resize(denseWeights_.size() + padded, 0);
    int16_t* weights = denseWeights_.data() + denseOffset_[i];
    for (const TContributor* c = first; c != last; ++c) {
        // Indexes missing between first and last keep the zero weight from the resize.
        weights[c->index - start] = static_cast<int16_t>(c->weight);
    }
}

}  // namespace velkaro
