// A colour table that any 8-bit index can be looked up in, and the expansion of index rows to
// B,G,R pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/platformbitmap.h"

namespace velkaro {

// Indices beyond the defined entries give black: a file whose pixels point past its own table
// shows those pixels black, the same in every decoder, and a lookup never leaves the table.
class TIndexPalette {
  public:
    TIndexPalette() = default;
    // Takes the first 256 colours.
    explicit TIndexPalette(std::span<const TRGB> colours);

    // Defined entries (0..256).
    int Count() const { return count_; }
    const TRGB& operator[](uint8_t index) const { return colours_[index]; }

    // Writes each index's colour as three bytes B,G,R (the ie24RGB layout), for as many
    // indices as `bgr` has whole pixels.
    void ExpandRow(std::span<const uint8_t> indices, std::span<uint8_t> bgr) const;

  private:
    std::array<TRGB, 256> colours_{};
    int count_ = 0;
};

}  // namespace velkaro
