// Packed palette indices (1, 2 or 4 bits, leftmost pixel in the high bits of a byte) to one
// byte per index.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

// Unpacks as many indices as both the packed bytes hold and `indices` has room for (8-bit
// indices are copied). Result: indices written; 0 for an unsupported bit count. Indices
// beyond the result are left as they were.
int64_t UnpackIndices(std::span<const uint8_t> packed, int bitsPerIndex,
                      std::span<uint8_t> indices);

}  // namespace velkaro
