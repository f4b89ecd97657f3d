/*
 * Copies up to 256 colours into a 256-entry table that starts all zero, so every 8-bit index lands
 * inside it.
 */
#include "formats/toolkit/indexpalette.h"

#include <algorithm>

namespace velkaro {

TIndexPalette::TIndexPalette(std::span<const TRGB> colours)
    : count_(static_cast<int>(std::min<size_t>(colours.size(), 256))) {
    std::copy_n(colours.begin(), count_, colours_.begin());
}

void TIndexPalette::ExpandRow(std::span<const uint8_t> indices, std::span<uint8_t> bgr) const {
    // A short output stops the loop early: 10 indices into 24 bytes write 8 pixels.
    const size_t count = std::min(indices.size(), bgr.size() / 3);
    uint8_t* out = bgr.data();
    for (size_t x = 0; x < count; ++x, out += 3) {
        const TRGB& colour = colours_[indices[x]];
        out[0] = colour.b;
        out[1] = colour.g;
        out[2] = colour.r;
    }
}

}  // namespace velkaro
