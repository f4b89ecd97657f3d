// A growing byte block written field by field in either byte order, for the metadata blocks
// that are built rather than copied (IPTC, EXIF, XMP).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velkaro {

class TByteWriter {
  public:
    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

    void U8(uint8_t value) { bytes_.push_back(value); }
    void BE16(uint16_t value) {
        U8(static_cast<uint8_t>(value >> 8));
        U8(static_cast<uint8_t>(value));
    }
    void BE32(uint32_t value) {
        BE16(static_cast<uint16_t>(value >> 16));
        BE16(static_cast<uint16_t>(value));
    }
    void LE16(uint16_t value) {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void LE32(uint32_t value) {
        LE16(static_cast<uint16_t>(value));
        LE16(static_cast<uint16_t>(value >> 16));
    }
    void Append(std::span<const uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void Append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    // A zero byte when the size is odd.
    void PadToEven() {
        if (bytes_.size() % 2 != 0) U8(0);
    }

    // Overwrites four bytes already written.
    void PatchBE32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
    void PatchLE32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace velkaro
