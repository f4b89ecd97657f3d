/*
 * The straightforward row kernel. For each CMYK pixel it locates the cell and interpolates R, G
 * and B in its tetrahedron at both cyan levels. It then blends the two levels by the cyan fraction
 * and keeps each result's high byte, putting red first or last according to the target layout.
 */
#include "image/cmykgrid.h"

namespace velkaro {

namespace {

// One 16-bit value (`value` indexes a node's eight) interpolated inside the pixel's
// tetrahedron.
int32_t Tetrahedral(const CmykCell& cell, uint32_t value) {
    const int32_t v0 = cell.corners[0][value];
    const int32_t v1 = cell.corners[1][value];
    const int32_t v2 = cell.corners[2][value];
    const int32_t v3 = cell.corners[3][value];
    // The weights fall in size along the corner path v0 to v3. The table only accepts profiles
    // whose largest sum stays within RoundTetrahedral's range.
    return v0 + RoundTetrahedral((v1 - v0) * cell.weights[0] + (v2 - v1) * cell.weights[1] +
                                 (v3 - v2) * cell.weights[2]);
}

}  // namespace

void ConvertCmykRowPortable(const CmykGrid& grid, const uint8_t* cmyk, uint8_t* target,
                            TIEColorRowFormat targetFormat, int32_t count) {
    // Index of red in the target: 0 for crRGB, 2 for crBGR; blue takes 2 - red.
    const int red = targetFormat == crRGB ? 0 : 2;
    for (int32_t i = 0; i < count; ++i, cmyk += 4, target += 3) {
        const CmykCell cell = LocateCell(grid, cmyk);
        std::array<uint8_t, 3> rgb;
        for (uint32_t channel = 0; channel < 3; ++channel) {
            // Value `channel` is this colour at the node's cyan level; `channel + kNextCyanSlice`
            // is the same colour at the next cyan level.
            const uint16_t value = BlendSlices(cell.cyanFraction, Tetrahedral(cell, channel),
                                               Tetrahedral(cell, channel + kNextCyanSlice));
            rgb[channel] = static_cast<uint8_t>(value >> 8);
        }
        target[red] = rgb[0];
        target[1] = rgb[1];
        target[2 - red] = rgb[2];
    }
}

}  // namespace velkaro
