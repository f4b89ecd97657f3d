// Filter kernels of the separable resampler and the integer contributor lists built from
// them (weights with 8 fractional bits, computed once per output column or row).
#pragma once

#include <cstdint>
#include <vector>

namespace velkaro {

using TKernelFunction = double (*)(double x);

struct TResampleKernel {
    TKernelFunction function = nullptr;
    double support = 0;  // the kernel is zero at and beyond this distance
};

// Kernel of filter values 1 (triangle) to 8 (linear); null function for any other value.
TResampleKernel KernelForFilter(int filter);

struct TContributor {
    int32_t index = 0;   // source column or row
    int32_t weight = 0;  // 256 = 1.0
};

// The contributor lists of one axis, one per output position, stored flat. Besides the
// sparse lists (in the order they were built) each list may have a dense form: consecutive
// weights from `denseStart` on, zero-padded to a multiple of 16, usable when its source
// indexes rise strictly (true everywhere but near the mirrored edges).
class TContributorTable {
  public:
    TContributorTable(int sourceSize, int targetSize, const TResampleKernel& kernel);

    int Count() const { return static_cast<int>(weightSums_.size()); }
    const TContributor* Begin(int i) const { return entries_.data() + offsets_[i]; }
    const TContributor* End(int i) const { return entries_.data() + offsets_[i + 1]; }
    int32_t WeightSum(int i) const { return weightSums_[i]; }
    // Sum of |weight|; bounds the magnitude of any weighted sum of bytes.
    int32_t AbsoluteSum(int i) const { return absoluteSums_[i]; }

    bool HasDense(int i) const { return denseLength_[i] > 0; }
    int32_t DenseStart(int i) const { return denseStart_[i]; }
    int32_t DenseLength(int i) const { return denseLength_[i]; }  // multiple of 16
    const int16_t* DenseWeights(int i) const { return denseWeights_.data() + denseOffset_[i]; }

  private:
    void BuildDense(int i);

    std::vector<int32_t> offsets_;
    std::vector<TContributor> entries_;
    std::vector<int32_t> weightSums_;
    std::vector<int32_t> absoluteSums_;
    std::vector<int32_t> denseStart_;
    std::vector<int32_t> denseLength_;
    std::vector<int32_t> denseOffset_;
    std::vector<int16_t> denseWeights_;
};

// The value of one weighted sum: S div T truncating, or, for a zero weight sum, S shifted
// right by 8 as an unsigned number; clamped to 0..255.
inline uint8_t FinishWeightedSum(int32_t sum, int32_t weightSum) {
    int64_t value;
    if (weightSum != 0)
        value = sum / weightSum;
    else
        value = static_cast<uint32_t>(sum) >> 8;
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    return static_cast<uint8_t>(value);
}

}  // namespace velkaro
