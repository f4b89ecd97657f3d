// Fixed-width integers from bytes in either order. Callers guarantee that the bytes exist
// (use TBoundedReader or a record read for data of unknown length).
#pragma once

#include <cstdint>

namespace velkaro {

enum class TByteOrder { LittleEndian, BigEndian };

constexpr uint16_t GetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
constexpr uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(GetLE16(p)) | (static_cast<uint32_t>(GetLE16(p + 2)) << 16);
}
constexpr uint64_t GetLE64(const uint8_t* p) {
    return static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}

constexpr uint16_t GetBE16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
constexpr uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(GetBE16(p)) << 16) | static_cast<uint32_t>(GetBE16(p + 2));
}
constexpr uint64_t GetBE64(const uint8_t* p) {
    return (static_cast<uint64_t>(GetBE32(p)) << 32) | static_cast<uint64_t>(GetBE32(p + 4));
}

// The byte order chosen at run time, as a file header announces it.
constexpr uint16_t Get16(const uint8_t* p, TByteOrder order) {
    return order == TByteOrder::LittleEndian ? GetLE16(p) : GetBE16(p);
}
constexpr uint32_t Get32(const uint8_t* p, TByteOrder order) {
    return order == TByteOrder::LittleEndian ? GetLE32(p) : GetBE32(p);
}
constexpr uint64_t Get64(const uint8_t* p, TByteOrder order) {
    return order == TByteOrder::LittleEndian ? GetLE64(p) : GetBE64(p);
}

}  // namespace velkaro
