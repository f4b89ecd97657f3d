#include "processing/resample_filtered.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velkaro {
namespace {

bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool vectorEnabled = true;

// The vector loops divide in single precision; that truncates exactly like the integer
// division as long as every weighted sum and weight sum stays below these bounds (the
// quotient then never lands within rounding distance of a wrong integer).
constexpr int32_t kMaxAbsoluteSumForFloat = 32768;

bool FloatDivisionExact(int32_t weightSum, int32_t absoluteSum) {
    return weightSum != 0 && absoluteSum <= kMaxAbsoluteSumForFloat;
}

// ---- plain loops ------------------------------------------------------------------------

void HorizontalPixelPlain(const TContributorTable& table, int i, const uint8_t* const* planes,
                          int channels, uint8_t* out) {
    const int32_t weightSum = table.WeightSum(i);
    for (int c = 0; c < channels; ++c) {
        const uint8_t* plane = planes[c];
        int32_t sum = 0;
        for (const TContributor* e = table.Begin(i); e != table.End(i); ++e) {
            sum += e->weight * plane[e->index];
        }
        out[c] = FinishWeightedSum(sum, weightSum);
    }
}

void HorizontalRowPlain(const TContributorTable& table, const uint8_t* const* planes, int channels,
                        uint8_t* out) {
    for (int i = 0; i < table.Count(); ++i) {
        HorizontalPixelPlain(table, i, planes, channels, out + static_cast<size_t>(i) * channels);
    }
}

void VerticalRowPlain(const uint8_t* const* rows, const int32_t* weights, int count,
                      int32_t weightSum, int bytes, uint8_t* out) {
    for (int x = 0; x < bytes; ++x) {
        int32_t sum = 0;
        for (int k = 0; k < count; ++k) sum += weights[k] * rows[k][x];
        out[x] = FinishWeightedSum(sum, weightSum);
    }
}

// ---- AVX2 loops -------------------------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i DotStep(const uint8_t* pixels, __m256i weights,
                                                       __m256i accumulator) {
    const __m256i wide =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    return _mm256_add_epi32(accumulator, _mm256_madd_epi16(wide, weights));
}

__attribute__((target("avx2"))) void HorizontalRowAvx2(const TContributorTable& table,
                                                       const uint8_t* const* planes, int channels,
                                                       uint8_t* out) {
    for (int i = 0; i < table.Count(); ++i) {
        uint8_t* pixel = out + static_cast<size_t>(i) * channels;
        const int32_t weightSum = table.WeightSum(i);
        if (!table.HasDense(i) || !FloatDivisionExact(weightSum, table.AbsoluteSum(i))) {
            HorizontalPixelPlain(table, i, planes, channels, pixel);
            continue;
        }
        const int32_t start = table.DenseStart(i);
        const int32_t length = table.DenseLength(i);
        const int16_t* weights = table.DenseWeights(i);
        if (channels == 1) {
            __m256i acc = _mm256_setzero_si256();
            for (int k = 0; k < length; k += 16) {
                const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + k));
                acc = DotStep(planes[0] + start + k, w, acc);
            }
            __m128i s =
                _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
            s = _mm_hadd_epi32(s, s);
            s = _mm_hadd_epi32(s, s);
            pixel[0] = FinishWeightedSum(_mm_cvtsi128_si32(s), weightSum);
            continue;
        }
        __m256i acc0 = _mm256_setzero_si256();
        __m256i acc1 = _mm256_setzero_si256();
        __m256i acc2 = _mm256_setzero_si256();
        for (int k = 0; k < length; k += 16) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + k));
            acc0 = DotStep(planes[0] + start + k, w, acc0);
            acc1 = DotStep(planes[1] + start + k, w, acc1);
            acc2 = DotStep(planes[2] + start + k, w, acc2);
        }
        // Lanes: channel 0, 1, 2 sums and a zero.
        const __m256i pairs01 = _mm256_hadd_epi32(acc0, acc1);
        const __m256i pairs2 = _mm256_hadd_epi32(acc2, _mm256_setzero_si256());
        const __m256i quads = _mm256_hadd_epi32(pairs01, pairs2);
        const __m128i sums =
            _mm_add_epi32(_mm256_castsi256_si128(quads), _mm256_extracti128_si256(quads, 1));
        const __m128 quotient =
            _mm_div_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(static_cast<float>(weightSum)));
        const __m128i values = _mm_cvttps_epi32(quotient);
        const __m128i words = _mm_packs_epi32(values, values);
        const __m128i bytes = _mm_packus_epi16(words, words);
        // Four bytes stored; the fourth is overwritten by the next pixel or lands in padding.
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(pixel, &packed, 4);
    }
}

// rows/pairWeights hold an even number of entries; pairWeights[k/2] packs the 16-bit
// weights of rows k and k + 1.
__attribute__((target("avx2"))) void VerticalRowAvx2(const uint8_t* const* rows,
                                                     const int32_t* pairWeights, int count,
                                                     int32_t weightSum, int bytes, uint8_t* out) {
    const __m256 divisor = _mm256_set1_ps(static_cast<float>(weightSum));
    for (int x = 0; x < bytes; x += 16) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (int k = 0; k < count; k += 2) {
            const __m256i a = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x)));
            const __m256i b = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x)));
            const __m256i w = _mm256_set1_epi32(pairWeights[k / 2]);
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        // low holds bytes 0-3 and 8-11, high 4-7 and 12-15; the packs restore the order
        // within each 128-bit half.
        const __m256i qLow = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(low), divisor));
        const __m256i qHigh = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(high), divisor));
        const __m256i words = _mm256_packs_epi32(qLow, qHigh);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
}

size_t RoundUp(size_t value, size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

void UseVectorResampling(bool enabled) {
    vectorEnabled = enabled;
}
bool VectorResamplingActive() {
    return vectorEnabled && CpuHasAvx2();
}

void RunSeparableFilter(const TSeparableJob& job, const TResampleKernel& kernel) {
    const int srcW = job.sourceWidth, srcH = job.sourceHeight;
    const int dstW = job.targetWidth, dstH = job.targetHeight;
    const int channels = job.channels;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    if (srcW < 2 && srcH < 2) return;
    const bool vector = VectorResamplingActive();

    const size_t rowBytes = static_cast<size_t>(dstW) * channels;
    const size_t stride = RoundUp(rowBytes, 16) + 16;
    std::vector<uint8_t> scratch(stride * srcH);

    {
        const TContributorTable columns(srcW, dstW, kernel);
        const size_t planeStride = RoundUp(static_cast<size_t>(srcW) + kPlanePadding, 64);
        std::vector<uint8_t> planeStore(planeStride * channels, 0);
        uint8_t* planes[3] = {};
        for (int c = 0; c < channels; ++c) planes[c] = planeStore.data() + planeStride * c;
        for (int y = 0; y < srcH; ++y) {
            job.readRow(y, planes);
            uint8_t* out = scratch.data() + stride * y;
            if (vector)
                HorizontalRowAvx2(columns, planes, channels, out);
            else
                HorizontalRowPlain(columns, planes, channels, out);
            if (job.rowDone) job.rowDone(y);
        }
    }

    const TContributorTable rows(srcH, dstH, kernel);
    std::vector<uint8_t> target(stride);
    std::vector<const uint8_t*> rowPointers;
    std::vector<int32_t> weights;
    for (int r = 0; r < dstH; ++r) {
        rowPointers.clear();
        weights.clear();
        for (const TContributor* e = rows.Begin(r); e != rows.End(r); ++e) {
            const int n = std::clamp<int>(e->index, 0, srcH - 1);
            rowPointers.push_back(scratch.data() + stride * n);
            weights.push_back(e->weight);
        }
        const int count = static_cast<int>(weights.size());
        const int32_t weightSum = rows.WeightSum(r);
        if (vector && count > 0 && FloatDivisionExact(weightSum, rows.AbsoluteSum(r))) {
            if (count % 2 != 0) {
                rowPointers.push_back(rowPointers.front());
                weights.push_back(0);
            }
            std::vector<int32_t>& pairs = weights;  // packed in place, pair k/2 at k/2
            for (size_t k = 0; k < pairs.size(); k += 2) {
                pairs[k / 2] = static_cast<int32_t>(static_cast<uint16_t>(weights[k]) |
                                                    (static_cast<uint32_t>(weights[k + 1]) << 16));
            }
            VerticalRowAvx2(rowPointers.data(), pairs.data(), static_cast<int>(rowPointers.size()),
                            weightSum, static_cast<int>(rowBytes), target.data());
        } else {
            VerticalRowPlain(rowPointers.data(), weights.data(), count, weightSum,
                             static_cast<int>(rowBytes), target.data());
        }
        job.writeRow(r, target.data());
        if (job.rowDone) job.rowDone(srcH + r);
    }
}

}  // namespace velkaro
