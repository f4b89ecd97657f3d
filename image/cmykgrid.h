// The CMYK -> RGB table's grid as its row kernels read it, and the per-pixel steps every
// kernel shares: finding the pixel's cell and tetrahedron, and the colour engine's rounding.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "image/colorrow.h"

namespace velkaro {

// Sixteen-bit values per node: R, G, B and a zero at the node's cyan level, then the same at
// the next cyan level, so one read brings both slices the interpolation blends.
constexpr uint32_t kNodeWidth = 8;
constexpr uint32_t kNextCyanSlice = 4;

// Where one input byte falls on a channel's axis. `offset` is the node below it (in 16-bit
// values), `fraction` its 16-bit fraction of the way to the next node. `key` holds the
// fraction in the high half and the step to the next node in the low half, so that ordering
// keys orders fractions.
struct CmykAxisEntry {
    uint64_t key;
    uint32_t offset;
    int32_t fraction;
};

struct CmykGrid {
    const uint16_t* nodes;
    // Cyan, magenta, yellow, black; per input byte (complemented, 255 = no ink).
    const std::array<std::array<CmykAxisEntry, 256>, 4>* axes;
};

// The tetrahedron (in magenta, yellow and black) around a pixel, as the engine picks it:
// from the cell's low corner one step along each axis in order of falling fraction.
// `corners` are the four nodes on that path, `weights` the fractions of the three steps.
struct CmykCell {
    std::array<const uint16_t*, 4> corners;
    std::array<int32_t, 3> weights;
    int32_t cyanFraction;
};

inline CmykCell LocateCell(const CmykGrid& grid, const uint8_t* pixel) {
    const auto& axes = *grid.axes;
    const CmykAxisEntry& c = axes[0][pixel[0]];
    const CmykAxisEntry& m = axes[1][pixel[1]];
    const CmykAxisEntry& y = axes[2][pixel[2]];
    const CmykAxisEntry& k = axes[3][pixel[3]];
    // Sorted without branches: largest, smallest, and the middle one as what remains of
    // the sum (fractions and steps add up separately in the two halves).
    const uint64_t first = std::max({m.key, y.key, k.key});
    const uint64_t last = std::min({m.key, y.key, k.key});
    const uint64_t middle = m.key + y.key + k.key - first - last;
    CmykCell cell;
    cell.corners[0] = grid.nodes + c.offset + m.offset + y.offset + k.offset;
    cell.corners[1] = cell.corners[0] + static_cast<uint32_t>(first);
    cell.corners[2] = cell.corners[1] + static_cast<uint32_t>(middle);
    cell.corners[3] = cell.corners[2] + static_cast<uint32_t>(last);
    cell.weights = {static_cast<int32_t>(first >> 32), static_cast<int32_t>(middle >> 32),
                    static_cast<int32_t>(last >> 32)};
    cell.cyanFraction = static_cast<int32_t>(c.key >> 32);
    return cell;
}

// The engine's rounding of a tetrahedral sum (differences weighted by 16-bit fractions) to
// 16-bit steps: scaled by 65536 / 65535 its way, then rounded. Needs |rest| < 2^31 - 2^17,
// which the table checks when it is built.
constexpr int32_t RoundTetrahedral(int32_t rest) {
    const int32_t scaled = rest + (rest + 0x7fff) / 0xffff;
    return (scaled + 0x8000) >> 16;
}

// The engine's blend of the two cyan slices; exact modulo 2^16 however far apart they are.
constexpr uint16_t BlendSlices(int32_t fraction, int32_t low, int32_t high) {
    const uint32_t step = static_cast<uint32_t>(high - low) * static_cast<uint32_t>(fraction);
    return static_cast<uint16_t>(((step + 0x8000) >> 16) + static_cast<uint32_t>(low));
}

// Row kernels: `count` CMYK pixels into R,G,B or B,G,R bytes (`targetFormat`), each
// byte the high byte of the engine's 16-bit result.
void ConvertCmykRowPortable(const CmykGrid& grid, const uint8_t* cmyk, uint8_t* target,
                            TIEColorRowFormat targetFormat, int32_t count);
#if defined(__x86_64__)
// The same results several times faster, on processors with AVX2.
void ConvertCmykRowAvx2(const CmykGrid& grid, const uint8_t* cmyk, uint8_t* target,
                        TIEColorRowFormat targetFormat, int32_t count);
#endif

}  // namespace velkaro
