/*
 * Runs the integer-weight separable filter as a stream. The caller fills per-channel planes with
 * one source row and calls Push, which filters that row horizontally into a ring of rows. Push
 * then writes, in order, each target row whose source rows have all arrived, combining ring rows
 * vertically. The constructor works out from the row contributor table when each target row can be
 * made and how many filtered rows the ring must keep. Each pass has a plain loop and an AVX2 loop;
 * the stream picks once, and still falls back per pixel or row when the float division might
 * differ from the integer one.
 */
#include "processing/resample_filtered.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace velkaro {
namespace {

// The function-local static is initialised thread-safely on first use and only read afterwards.
bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Read by every resampling call, possibly from several threads at once.
std::atomic<bool> vectorEnabled{true};

// The vector loops take 16-bit weights and divide in single precision. Below this sum of
// |weight| every weight fits 16 bits, every weighted sum of bytes is exact as a float, and a
// quotient of at most 512 is never rounded across an integer (its distance from any other
// integer is at least 1/|T| > 2^-15, the rounding error below 512 × 2^-24), so the float
// quotient truncates exactly like the integer division; beyond 256 both clamp alike.
constexpr int32_t kAbsoluteSumLimitForFloat = 32768;

// A zero weight sum always takes the plain path, which finishes through FinishWeightedSum instead
// of a float division by zero.
bool FloatDivisionExact(int32_t weightSum, int32_t absoluteSum) {
    return weightSum != 0 && absoluteSum < kAbsoluteSumLimitForFloat;
}

// ---- plain loops ------------------------------------------------------------------------

void HorizontalPixelPlain(const TContributorTable& table, int i, const uint8_t* const* planes,
                          int channels, uint8_t* out) {
    // Each channel reads its own plane at the contributors' source columns; the sum stays in
    // int32_t until FinishWeightedSum turns it into the output byte.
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

// rows holds count horizontally filtered rows from the ring and weights their vertical weights;
// bytes is the target row length, width × channels.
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
    // Widens 16 bytes to 16-bit lanes; madd multiplies them by 16 weights and adds neighbouring
    // products, adding 8 partial 32-bit sums to the accumulator. Callers step in whole blocks of
    // 16, so the bytes after start + length must be readable for the last block.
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
        // Pixels without a dense weight run, or whose weights exceed the float limit, take the
        // plain per-channel loop.
        if (!table.HasDense(i) || !FloatDivisionExact(weightSum, table.AbsoluteSum(i))) {
            HorizontalPixelPlain(table, i, planes, channels, pixel);
            continue;
        }
        const int32_t start = table.DenseStart(i);
        const int32_t length = table.DenseLength(i);
        const int16_t* weights = table.DenseWeights(i);
        // With one channel the eight lanes are folded by adding the two halves and two horizontal
        // adds, and the division goes through FinishWeightedSum.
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
        // The hadds pair lanes within each 128-bit half, so quads holds each half's sums for
        // channels 0, 1, 2 and a zero; adding the halves gives the four totals.
        const __m128i sums =
            _mm_add_epi32(_mm256_castsi256_si128(quads), _mm256_extracti128_si256(quads, 1));
        const __m128 quotient =
            _mm_div_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(static_cast<float>(weightSum)));
        // Truncation toward zero, then saturating packs: a negative quotient becomes 0 and one
        // above 255 becomes 255.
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
    // Works 16 bytes per step even when bytes is not a multiple of 16. The stream's stride is at
    // least rowBytes rounded up to 16, which keeps the ring reads and the target store inside
    // their buffers.
    const __m256 divisor = _mm256_set1_ps(static_cast<float>(weightSum));
    for (int x = 0; x < bytes; x += 16) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (int k = 0; k < count; k += 2) {
            const __m256i a = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x)));
            const __m256i b = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x)));
            // The pair weight is broadcast, and unpacking a and b interleaves rows k and k + 1 per
            // byte position. madd therefore yields a × weight[k] + b × weight[k + 1] for each of
            // the 16 bytes.
            const __m256i w = _mm256_set1_epi32(pairWeights[k / 2]);
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        // low holds bytes 0-3 and 8-11, high 4-7 and 12-15; the packs restore the order
        // within each 128-bit half.
        const __m256i qLow = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(low), divisor));
        const __m256i qHigh = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(high), divisor));
        const __m256i words = _mm256_packs_epi32(qLow, qHigh);
        // The permute brings the two 8-byte results, one per 128-bit half, together in the low 16
        // bytes for the store.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
}

// A shuffle index with its high bit set yields zero, so OR-ing three shuffles lets each output
// byte come from whichever block holds it.
__attribute__((target("avx2"))) inline __m128i Gather(__m128i a, __m128i b, __m128i c, __m128i ma,
                                                      __m128i mb, __m128i mc) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ma), _mm_shuffle_epi8(b, mb)),
                        _mm_shuffle_epi8(c, mc));
}

// 16 pixels per step: each plane gathers its bytes from the three 16-byte blocks.
__attribute__((target("avx2"))) int SplitPixels3Avx2(const uint8_t* pixels, int count, uint8_t* p0,
                                                     uint8_t* p1, uint8_t* p2) {
    const __m128i b0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i r0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    int x = 0;
    // Each step consumes 48 bytes, 16 pixels; the returned count tells SplitPixels3 where its
    // scalar tail starts.
    for (; x + 16 <= count; x += 16) {
        const uint8_t* in = pixels + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p0 + x), Gather(a, b, c, b0, b1, b2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p1 + x), Gather(a, b, c, g0, g1, g2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p2 + x), Gather(a, b, c, r0, r1, r2));
    }
    return x;
}

// Example: RoundUp(100, 64) = 128; a value that is already a multiple stays unchanged.
size_t RoundUp(size_t value, size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

// Plane c receives byte c of each three-byte pixel; with the switch off or without AVX2 the scalar
// loop handles every pixel.
void SplitPixels3(const uint8_t* pixels, int count, uint8_t* const* planes) {
    uint8_t* p0 = planes[0];
    uint8_t* p1 = planes[1];
    uint8_t* p2 = planes[2];
    int x = VectorResamplingActive() ? SplitPixels3Avx2(pixels, count, p0, p1, p2) : 0;
    for (; x < count; ++x) {
        p0[x] = pixels[3 * x];
        p1[x] = pixels[3 * x + 1];
        p2[x] = pixels[3 * x + 2];
    }
}

// Streams read the switch in their constructor, so a change affects only streams built afterwards;
// SplitPixels3 reads it on each call.
void UseVectorResampling(bool enabled) {
    vectorEnabled = enabled;
}
bool VectorResamplingActive() {
    return vectorEnabled && CpuHasAvx2();
}

namespace {

// At least one side must have two pixels; a 1×1 source or any empty side leaves the job without
// work, and no row is written.
bool JobHasWork(const TSeparableJob& job) {
    return job.sourceWidth > 0 && job.sourceHeight > 0 && job.targetWidth > 0 &&
           job.targetHeight > 0 && (job.sourceWidth >= 2 || job.sourceHeight >= 2);
}

}  // namespace

TSeparableStream::TSeparableStream(const TSeparableJob& job, const TResampleKernel& kernel)
    : job_(job),
      active_(JobHasWork(job)),
      vector_(VectorResamplingActive()),
      columns_(active_ ? job.sourceWidth : 1, active_ ? job.targetWidth : 0, kernel),
      rows_(active_ ? job.sourceHeight : 1, active_ ? job.targetHeight : 0, kernel) {
    const int channels = job.channels;
    // Planes are allocated even for an inactive stream, so Planes() points at sourceWidth +
    // kPlanePadding writable bytes per channel, rounded up to 64.
    const size_t planeStride =
        RoundUp(static_cast<size_t>(std::max(job.sourceWidth, 0)) + kPlanePadding, 64);
    planeStore_.assign(planeStride * channels, 0);
    for (int c = 0; c < channels; ++c) planes_[c] = planeStore_.data() + planeStride * c;
    if (!active_) return;

    // Target and ring rows share stride_, the 16-rounded row length plus 16 bytes, which is the
    // slack the 16-byte loads and the 4-byte pixel stores need.
    rowBytes_ = static_cast<size_t>(job.targetWidth) * channels;
    stride_ = RoundUp(rowBytes_, 16) + 16;
    target_.resize(stride_);
    // Target row r is made once rows 0..max(last rows of 0..r) are in; its lowest source row
    // must still be in the ring then.
    const int srcH = job.sourceHeight;
    lastSourceRow_.resize(job.targetHeight);
    int madeAfter = 0;
    // Example: 4 source rows, with target row 0 needing rows 0..2 and row 1 needing rows 1..3.
    // madeAfter goes 2 then 3, the ring gets 3 rows, and source row 3 reuses row 0's slot once
    // target row 0 is written.
    for (int r = 0; r < job.targetHeight; ++r) {
        int lowest = srcH - 1, highest = 0;
        for (const TContributor* e = rows_.Begin(r); e != rows_.End(r); ++e) {
            const int n = std::clamp<int>(e->index, 0, srcH - 1);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
        }
        // A row with no contributors needs no new source row, so it counts as ready at the current
        // madeAfter.
        if (rows_.Begin(r) == rows_.End(r)) lowest = highest = madeAfter;
        lastSourceRow_[r] = highest;
        madeAfter = std::max(madeAfter, highest);
        ringRows_ = std::max(ringRows_, madeAfter - lowest + 1);
    }
    ringRows_ = std::min(ringRows_, srcH);
    ring_.resize(stride_ * ringRows_);
}

void TSeparableStream::Push() {
    // Calls beyond sourceHeight are ignored; an inactive stream only counts rows.
    if (pushed_ >= job_.sourceHeight) return;
    const int y = pushed_++;
    if (!active_) return;
    uint8_t* out = ring_.data() + stride_ * (y % ringRows_);
    if (vector_)
        HorizontalRowAvx2(columns_, planes_, job_.channels, out);
    else
        HorizontalRowPlain(columns_, planes_, job_.channels, out);
    // rowDone gets one step per filtered source row and one per written target row, numbered in
    // order.
    if (job_.rowDone) job_.rowDone(steps_++);
    // lastSourceRow_ holds each row's own need, not a running maximum. This in-order loop stops at
    // the first unready row and so holds later rows back until it is ready.
    while (written_ < job_.targetHeight && lastSourceRow_[written_] < pushed_) {
        WriteTargetRow(written_++);
        if (job_.rowDone) job_.rowDone(steps_++);
    }
}

void TSeparableStream::WriteTargetRow(int r) {
    const int srcH = job_.sourceHeight;
    rowPointers_.clear();
    weights_.clear();
    for (const TContributor* e = rows_.Begin(r); e != rows_.End(r); ++e) {
        // Indexes are clamped exactly as in the constructor, so they land in the ring slots its
        // sizing assumed.
        const int n = std::clamp<int>(e->index, 0, srcH - 1);
        rowPointers_.push_back(ring_.data() + stride_ * (n % ringRows_));
        weights_.push_back(e->weight);
    }
    const int count = static_cast<int>(weights_.size());
    const int32_t weightSum = rows_.WeightSum(r);
    if (vector_ && count > 0 && FloatDivisionExact(weightSum, rows_.AbsoluteSum(r))) {
        // The AVX2 loop takes rows in pairs, so an odd count gets a copy of the first row with
        // weight 0.
        if (count % 2 != 0) {
            rowPointers_.push_back(rowPointers_.front());
            weights_.push_back(0);
        }
        pairWeights_.clear();
        for (size_t k = 0; k < weights_.size(); k += 2) {
            // Row k's weight goes in the low 16 bits and row k + 1's in the high bits, matching
            // the order in which unpacklo and unpackhi place the two rows.
            pairWeights_.push_back(static_cast<int32_t>(
                static_cast<uint16_t>(weights_[k]) |
                (static_cast<uint32_t>(static_cast<uint16_t>(weights_[k + 1])) << 16)));
        }
        VerticalRowAvx2(rowPointers_.data(), pairWeights_.data(),
                        static_cast<int>(rowPointers_.size()), weightSum,
                        static_cast<int>(rowBytes_), target_.data());
    } else {
        VerticalRowPlain(rowPointers_.data(), weights_.data(), count, weightSum,
                         static_cast<int>(rowBytes_), target_.data());
    }
    // target_ is reused for the next target row, so writeRow must consume the bytes before
    // returning.
    job_.writeRow(r, target_.data());
}

// readRow fills the planes for row y before each Push; target rows reach writeRow from inside Push
// as soon as they can be made.
void RunSeparableFilter(const TSeparableJob& job, const TResampleKernel& kernel) {
    if (!JobHasWork(job)) return;
    TSeparableStream stream(job, kernel);
    for (int y = 0; y < job.sourceHeight; ++y) {
        job.readRow(y, stream.Planes());
        stream.Push();
    }
}

}  // namespace velkaro
