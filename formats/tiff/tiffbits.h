// Bit order of TIFF data written with FillOrder 2 (first pixel in the low bit).
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

constexpr uint8_t ReverseBits(uint8_t byte) {
    uint8_t reversed = 0;
    for (int i = 0; i < 8; ++i) reversed = static_cast<uint8_t>(reversed << 1 | ((byte >> i) & 1));
    return reversed;
}

inline void ReverseBitsOf(std::span<uint8_t> bytes) {
    for (uint8_t& byte : bytes) byte = ReverseBits(byte);
}

}  // namespace velkaro
