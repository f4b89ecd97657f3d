// CMYK -> RGB through a table sampled once from the colour engine and interpolated here the
// way the engine interpolates a four-channel grid, with the engine's fixed-point steps: the
// engine's colours, several times faster than asking the engine row by row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/cmykgrid.h"
#include "image/colorrow.h"

namespace velkaro {

class CmykToRgbTable {
  public:
    // The engine evaluates a CMYK input on 17 nodes per channel; sampling the profiles on
    // the same nodes lets the table repeat its results exactly.
    static constexpr int kSharedNodes = 17;

    enum class Kernel { Portable, Avx2 };

    // Samples the CMYK -> sRGB conversion on `nodes` (2..33) positions per channel. Null
    // when the profile or the engine is unavailable, `nodes` is out of range, or the
    // profile's steps between nodes are too steep for the table's 32-bit arithmetic.
    static std::unique_ptr<CmykToRgbTable> Sample(int nodes);

    // The process's table (kSharedNodes), sampled on the first call; null when unavailable.
    static const CmykToRgbTable* Shared();

    // Whether this processor runs `kernel`.
    static bool KernelAvailable(Kernel kernel);

    // Converts `count` CMYK pixels (complemented bytes: 255 means no ink) into R,G,B or
    // B,G,R bytes (`targetFormat` crRGB or crBGR), through the fastest kernel available.
    void Convert(const uint8_t* cmyk, uint8_t* target, TIEColorRowFormat targetFormat,
                 int32_t count) const;
    // The same through `kernel` (the portable one when `kernel` does not run here).
    void Convert(const uint8_t* cmyk, uint8_t* target, TIEColorRowFormat targetFormat,
                 int32_t count, Kernel kernel) const;

  private:
    explicit CmykToRgbTable(int nodes);

    // Fills the nodes from the engine's samples (R,G,B per node, cyan outermost, black
    // innermost); false when a step between neighbours is too steep.
    bool Fill(const std::vector<uint16_t>& samples);

    int nodes_;
    Kernel fastest_;
    // Cyan by magenta by yellow by black, kNodeWidth values per node. The inner three axes
    // carry one node more, a copy of the last, so that full ink steps onto an equal node
    // instead of past the end.
    std::vector<uint16_t> grid_;
    std::array<std::array<CmykAxisEntry, 256>, 4> axes_{};
};

}  // namespace velkaro
