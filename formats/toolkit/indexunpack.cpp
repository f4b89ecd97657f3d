/*
 * Spreads packed indices to one byte each, copying 8-bit data as it is and shifting the rest out.
 */
#include "formats/toolkit/indexunpack.h"

#include <algorithm>
#include <cstring>

namespace velkaro {

int64_t UnpackIndices(std::span<const uint8_t> packed, int bitsPerIndex,
                      std::span<uint8_t> indices) {
    if (bitsPerIndex != 1 && bitsPerIndex != 2 && bitsPerIndex != 4 && bitsPerIndex != 8) return 0;
    const int perByte = 8 / bitsPerIndex;
    // With 4 bits, 3 packed bytes hold 6 indices, so a 10-byte output gets only 6.
    const int64_t count = std::min(static_cast<int64_t>(indices.size()),
                                   static_cast<int64_t>(packed.size()) * perByte);
    if (bitsPerIndex == 8) {
        if (count > 0) std::memcpy(indices.data(), packed.data(), static_cast<size_t>(count));
        return count;
    }
    const unsigned mask = (1u << bitsPerIndex) - 1;
    for (int64_t x = 0; x < count; ++x) {
        const int slot = static_cast<int>(x % perByte);
        // Slot 0 takes the highest bits: with 2 bits, slot 0 shifts by 6 and slot 3 by 0, then the
        // mask 3 keeps two bits.
        const int shift = 8 - bitsPerIndex * (slot + 1);
        indices[x] = static_cast<uint8_t>((packed[x / perByte] >> shift) & mask);
    }
    return count;
}

}  // namespace velkaro
