#include "image/cmykgrid.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace velkaro {

namespace {

// One node's eight 16-bit values widened to 32 bits.
__attribute__((target("avx2"))) __m256i LoadNode(const uint16_t* node) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(node)));
}

}  // namespace

// The portable kernel's steps with a node's R, G, B at both cyan levels in one vector.
__attribute__((target("avx2"))) void ConvertCmykRowAvx2(const CmykGrid& grid, const uint8_t* cmyk,
                                                        uint8_t* target,
                                                        TIEColorRowFormat targetFormat,
                                                        int32_t count) {
    const __m256i roundUp = _mm256_set1_epi32(0x7fff);
    const __m256i bias = _mm256_set1_epi32(static_cast<int32_t>(0xffffu * 0x8000u));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i biasQuotient = _mm256_set1_epi32(0x8000);  // bias / 65535
    const __m128i half = _mm_set1_epi32(0x8000);
    // The high byte of each 32-bit R, G, B, in the target's order.
    const __m128i highBytes =
        targetFormat == crRGB
            ? _mm_setr_epi8(1, 5, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
            : _mm_setr_epi8(9, 5, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int32_t i = 0; i < count; ++i, cmyk += 4, target += 3) {
        const CmykCell cell = LocateCell(grid, cmyk);
        const __m256i v0 = LoadNode(cell.corners[0]);
        const __m256i v1 = LoadNode(cell.corners[1]);
        const __m256i v2 = LoadNode(cell.corners[2]);
        const __m256i v3 = LoadNode(cell.corners[3]);
        const __m256i rest = _mm256_add_epi32(
            _mm256_add_epi32(
                _mm256_mullo_epi32(_mm256_sub_epi32(v1, v0), _mm256_set1_epi32(cell.weights[0])),
                _mm256_mullo_epi32(_mm256_sub_epi32(v2, v1), _mm256_set1_epi32(cell.weights[1]))),
            _mm256_mullo_epi32(_mm256_sub_epi32(v3, v2), _mm256_set1_epi32(cell.weights[2])));
        // RoundTetrahedral without dividing: with n = rest + 0x7fff it equals
        // floor((n + (n < 0)) / 65535), and floor(t / 65535) = (t + (t >> 16) + 1) >> 16 for
        // 0 <= t < 2^32 - 1, t = n + 65535 * 32768 here.
        __m256i n = _mm256_add_epi32(rest, roundUp);
        n = _mm256_sub_epi32(n, _mm256_srai_epi32(n, 31));
        const __m256i t = _mm256_add_epi32(n, bias);
        const __m256i quotient = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 16)), one), 16);
        const __m256i slices = _mm256_sub_epi32(_mm256_add_epi32(v0, quotient), biasQuotient);
        // BlendSlices on R, G, B at once.
        const __m128i low = _mm256_castsi256_si128(slices);
        const __m128i high = _mm256_extracti128_si256(slices, 1);
        const __m128i step =
            _mm_mullo_epi32(_mm_sub_epi32(high, low), _mm_set1_epi32(cell.cyanFraction));
        const __m128i rgb = _mm_add_epi32(low, _mm_srli_epi32(_mm_add_epi32(step, half), 16));
        const uint32_t bytes =
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(rgb, highBytes)));
        target[0] = static_cast<uint8_t>(bytes);
        target[1] = static_cast<uint8_t>(bytes >> 8);
        target[2] = static_cast<uint8_t>(bytes >> 16);
    }
}

}  // namespace velkaro

#endif
