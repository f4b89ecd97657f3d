// CMYK -> RGB through a table sampled once from the colour engine's transform and
// interpolated here the way the engine interpolates a four-channel grid, so a row converts
// several times faster than through the engine with the engine's colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/colorrow.h"

namespace velkaro {

class CmykToRgbTable {
  public:
    // The engine evaluates a CMYK input on 17 nodes per channel; sampling it on the same
    // nodes lets the table repeat its results, in a tenth of the memory of 33 nodes.
    static constexpr int kSharedNodes = 17;

    // Samples the engine's CMYK -> sRGB transform on `nodes` (2..256) positions per channel.
    // Null when the profile or the engine is unavailable or `nodes` is out of range.
    static std::unique_ptr<CmykToRgbTable> Sample(int nodes);

    // The process's table (kSharedNodes), sampled on the first call; null when unavailable.
    static const CmykToRgbTable* Shared();

    // Converts `count` CMYK pixels (complemented bytes: 255 means no ink) into R,G,B or
    // B,G,R bytes (`targetFormat` crRGB or crBGR).
    void Convert(const uint8_t* cmyk, uint8_t* target, TIEColorRowFormat targetFormat,
                 int32_t count) const;

  private:
    // Where one input byte falls on a channel's axis: offsets of the nodes below and above
    // it in `nodes_` and its 16-bit fraction of the way between them.
    struct AxisPosition {
        uint32_t low;
        uint32_t high;
        int32_t fraction;
    };

    explicit CmykToRgbTable(int nodes);

    // R,G,B of every node, cyan outermost and black innermost (the engine's order).
    std::vector<uint16_t> nodes_;
    // Per channel (C, M, Y, K), per input byte.
    std::array<std::array<AxisPosition, 256>, 4> axes_{};
};

}  // namespace velkaro
