// A colour profile kept as the bytes of an ICC profile. Colour transforms are built from these
// bytes by whoever needs them; the holder only stores, copies and compares them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velkaro {

class TIEICC {
  public:
    // Replaces the profile by a copy of `data`.
    void LoadFromBuffer(std::span<const uint8_t> data) { raw_.assign(data.begin(), data.end()); }
    // Replaces the profile by the standard sRGB profile.
    void LoadSRGB();
    void Clear() { raw_.clear(); }

    bool IsEmpty() const { return raw_.empty(); }
    // The profile's own name (its description tag, in English where it has several), or empty
    // when it has none or the bytes are no profile.
    std::string Description() const;
    const std::vector<uint8_t>& Raw() const { return raw_; }

    friend bool operator==(const TIEICC&, const TIEICC&) = default;

  private:
    std::vector<uint8_t> raw_;
};

}  // namespace velkaro
