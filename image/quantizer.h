// Colour quantizer: builds a palette of at most a given number of colours for a B,G,R
// picture and maps its pixels to palette indexes. A picture with no more distinct colours
// than palette entries keeps every colour exactly; otherwise the palette comes from median
// cut over a 5-bit-per-channel histogram, weighted by pixel counts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/platformbitmap.h"

namespace velkaro {

class TIEQuantizer {
  public:
    // `maxColors` is clamped to 1..256.
    explicit TIEQuantizer(int32_t maxColors);
    ~TIEQuantizer();
    TIEQuantizer(const TIEQuantizer&) = delete;
    TIEQuantizer& operator=(const TIEQuantizer&) = delete;

    // First pass: count the colours of one row of `width` B,G,R pixels.
    void AddRow(const uint8_t* bgr, int32_t width);
    // Builds the palette from every row added; call once, after the last AddRow.
    void Build();
    // The palette built (at most maxColors entries).
    const std::vector<TRGB>& Palette() const { return palette_; }
    // Second pass: palette index of each pixel of a B,G,R row.
    void MapRow(const uint8_t* bgr, uint8_t* indexes, int32_t width) const;

  private:
    struct Histogram;
    class ExactColors;

    void BuildMedianCut();
    uint8_t NearestIndex(uint32_t red, uint32_t green, uint32_t blue) const;

    int32_t maxColors_;
    std::unique_ptr<Histogram> histogram_;
    std::unique_ptr<ExactColors> exact_;
    bool exactMapping_ = false;
    std::vector<TRGB> palette_;
    // Palette index per 15-bit histogram cell (used when colours were merged).
    std::vector<uint8_t> cellIndex_;
};

}  // namespace velkaro
