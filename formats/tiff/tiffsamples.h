// Decoded TIFF samples to the pixels of the page's buffer, by photometric interpretation,
// bits and samples per pixel, with the alpha sample (when there is one) to the page's mask.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/tiff/tiffvars.h"
#include "formats/toolkit/indexpalette.h"
#include "image/vazadirer.h"

namespace velkaro {

// The buffer format a page loads into; `native` keeps palette, grey, 16-bit and CMYK pages
// in their own formats.
TIEPixelFormat TiffPixelFormat(const TTiffVars& vars, bool native);

// Y, Cb, Cr bytes to B, G, R bytes (each value truncated toward zero, then clamped).
void YCbCrToBgr(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* bgr);

class TTiffSampleConverter {
  public:
    TTiffSampleConverter(const TTiffVars& vars, TIEPixelFormat format);

    // False for combinations that are not converted: their pages keep the allocated buffer.
    bool Converts() const { return kind_ != TKind::None; }
    // Converts `width` pixels of chunky samples into a buffer row of `format`; the alpha of
    // each pixel goes to `alpha` (width bytes) when it is not null and the page has one.
    void Convert(const uint8_t* samples, int64_t width, uint8_t* target, uint8_t* alpha) const;

  private:
    enum class TKind {
        None,
        Rgb8,
        RgbExtra8,
        Rgb16,
        Rgb555,
        PaletteIndex,
        PaletteAlpha,
        Grey8,
        GreyAlpha8,
        Grey16,
        Bilevel,
        Cmyk8,
        Cmyk16,
        Lab8,
        YCbCr8,
    };
    static TKind KindOf(const TTiffVars& vars, TIEPixelFormat format);
    void ConvertRgb(const uint8_t* samples, int64_t width, uint8_t* target, uint8_t* alpha) const;
    void ConvertRgbExtra(const uint8_t* samples, int64_t width, uint8_t* target,
                         uint8_t* alpha) const;
    void ConvertCmyk(const uint8_t* samples, int64_t width, uint8_t* target) const;
    // R,G,B triples through the colour-row converter (with the page's record) to B,G,R.
    void RgbToBgr(const uint8_t* samples, int64_t step, int64_t width, uint8_t* target) const;

    const TTiffVars& vars_;
    TIEPixelFormat format_;
    TKind kind_;
    TIndexPalette palette_;
    mutable std::vector<uint8_t> scratch_;
};

}  // namespace velkaro
