#include "image/cmykgrid.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

namespace velkaro {

namespace {

// One node's eight 16-bit values widened to 32 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i LoadNode(const uint16_t* node) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(node)));
}

// The portable kernel's Tetrahedral for one pixel's R, G, B at both cyan levels at once:
// 16-bit results, the lower cyan level in the low half.
__attribute__((target("avx2"), always_inline)) inline __m256i TetrahedralSlices(
    const CmykGrid& grid, const uint8_t* pixel) {
    const CmykCell cell = LocateCell(grid, pixel);
    // The sorted fractions again, from broadcasts of the table's own values: loads instead
    // of moves into vector registers, which would share a port with the shuffles.
    const auto& axes = *grid.axes;
    const __m256i magenta = _mm256_set1_epi32(axes[1][pixel[1]].fraction);
    const __m256i yellow = _mm256_set1_epi32(axes[2][pixel[2]].fraction);
    const __m256i black = _mm256_set1_epi32(axes[3][pixel[3]].fraction);
    const __m256i largest = _mm256_max_epi32(_mm256_max_epi32(magenta, yellow), black);
    const __m256i smallest = _mm256_min_epi32(_mm256_min_epi32(magenta, yellow), black);
    const __m256i middle =
        _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(magenta, yellow), black),
                         _mm256_add_epi32(largest, smallest));
    const __m256i v0 = LoadNode(cell.corners[0]);
    const __m256i v1 = LoadNode(cell.corners[1]);
    const __m256i v2 = LoadNode(cell.corners[2]);
    const __m256i v3 = LoadNode(cell.corners[3]);
    const __m256i rest =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(v1, v0), largest),
                                          _mm256_mullo_epi32(_mm256_sub_epi32(v2, v1), middle)),
                         _mm256_mullo_epi32(_mm256_sub_epi32(v3, v2), smallest));
    // RoundTetrahedral without dividing: with n = rest + 0x7fff it equals
    // floor((n + (n < 0)) / 65535), and floor(t / 65535) = (t + (t >> 16) + 1) >> 16 for
    // 0 <= t < 2^32 - 1; t = n + 65535 * 32768 here, so the quotient comes 32768 too high.
    __m256i n = _mm256_add_epi32(rest, _mm256_set1_epi32(0x7fff));
    n = _mm256_sub_epi32(n, _mm256_srai_epi32(n, 31));
    const __m256i t =
        _mm256_add_epi32(n, _mm256_set1_epi32(static_cast<int32_t>(0xffffu * 0x8000u)));
    const __m256i quotient = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 16)), _mm256_set1_epi32(1)), 16);
    return _mm256_add_epi32(v0, _mm256_sub_epi32(quotient, _mm256_set1_epi32(0x8000)));
}

// BlendSlices for two pixels, then the high bytes in the target's order (`order`): the first
// pixel's three bytes at the start of the low half, the second's at the start of the high.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendedBytes(const CmykGrid& grid,
                                                                           const uint8_t* first,
                                                                           const uint8_t* second,
                                                                           __m256i order) {
    const __m256i a = TetrahedralSlices(grid, first);
    const __m256i b = TetrahedralSlices(grid, second);
    const __m256i lows = _mm256_permute2x128_si256(a, b, 0x20);
    const __m256i highs = _mm256_permute2x128_si256(a, b, 0x31);
    const auto& cyan = (*grid.axes)[0];
    const __m256i fractions = _mm256_setr_m128i(_mm_set1_epi32(cyan[first[0]].fraction),
                                                _mm_set1_epi32(cyan[second[0]].fraction));
    const __m256i step = _mm256_mullo_epi32(_mm256_sub_epi32(highs, lows), fractions);
    const __m256i rgb = _mm256_add_epi32(
        lows, _mm256_srli_epi32(_mm256_add_epi32(step, _mm256_set1_epi32(0x8000)), 16));
    return _mm256_shuffle_epi8(rgb, order);
}

}  // namespace

__attribute__((target("avx2"))) void ConvertCmykRowAvx2(const CmykGrid& grid, const uint8_t* cmyk,
                                                        uint8_t* target,
                                                        TIEColorRowFormat targetFormat,
                                                        int32_t count) {
    // Byte 1 (the high byte) of each 32-bit R, G, B, in the target's order.
    const __m256i order = _mm256_broadcastsi128_si256(
        targetFormat == crRGB
            ? _mm_setr_epi8(1, 5, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
            : _mm_setr_epi8(9, 5, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    // A copy the byte stores below cannot alias, so its pointers stay in registers.
    const CmykGrid table = grid;
    int32_t i = 0;
    // Four bytes stored per pixel, the fourth overwritten by the next pixel; the last pixels
    // go through a buffer. Safe in place too: the bytes written lie behind the next pair's.
    for (; i + 2 < count; i += 2, cmyk += 8, target += 6) {
        const __m256i bytes = BlendedBytes(table, cmyk, cmyk + 4, order);
        _mm_storeu_si32(target, _mm256_castsi256_si128(bytes));
        _mm_storeu_si32(target + 3, _mm256_extracti128_si256(bytes, 1));
    }
    if (i < count) {
        const int32_t left = count - i;  // one or two
        const __m256i bytes = BlendedBytes(table, cmyk, cmyk + 4 * (left - 1), order);
        uint8_t last[7];
        _mm_storeu_si32(last, _mm256_castsi256_si128(bytes));
        _mm_storeu_si32(last + 3, _mm256_extracti128_si256(bytes, 1));
        std::memcpy(target, last, static_cast<size_t>(3 * left));
    }
}

}  // namespace velkaro

#endif
