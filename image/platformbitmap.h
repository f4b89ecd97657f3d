// A small device-independent bitmap: the platform bitmap behind the ieTBitmap location.
#pragma once

#include <cstdint>
#include <vector>

#include "image/blockalloc.h"

namespace velkaro {

// Palette entry and 24-bit pixel, stored blue, green, red.
struct TRGB {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    friend bool operator==(const TRGB&, const TRGB&) = default;
};

// Colour passed as one integer: red in the low byte, then green, then blue.
using TColor = uint32_t;

inline TRGB ColorToRGB(TColor color) {
    return TRGB{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                static_cast<uint8_t>(color)};
}
inline TColor RGBToColor(TRGB rgb) {
    return static_cast<TColor>(rgb.r) | (static_cast<TColor>(rgb.g) << 8) |
           (static_cast<TColor>(rgb.b) << 16);
}

// Pixels of 1, 8, 24 or 32 bits, rows stored bottom-up and padded to 4 bytes, with a
// palette for the 1- and 8-bit depths. Fresh pixels are zero. Changing the size or the
// depth starts with a zeroed picture; a failed change leaves the bitmap empty (0 x 0).
class TBitmap {
  public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // 1, 8, 24 or 32; a new bitmap has 24.
    int BitsPerPixel() const { return bitsPerPixel_; }
    // Bytes per stored row (a multiple of 4).
    int RowStride() const { return stride_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Both return false (and leave the bitmap empty) when the depth is not 1, 8, 24 or 32
    // or the pixels cannot be had.
    bool SetSize(int width, int height);
    bool SetBitsPerPixel(int bitsPerPixel);

    // Row 0 is the top row; it is stored last. Null for a row outside the picture.
    uint8_t* ScanLine(int row);
    const uint8_t* ScanLine(int row) const;

    // A 1-bit bitmap starts with black, white; an 8-bit one with the grey ramp.
    const std::vector<TRGB>& Palette() const { return palette_; }
    TRGB* PaletteData() { return palette_.data(); }
    void SetPalette(const std::vector<TRGB>& palette);
    // 1-bit with palette black, white.
    bool Monochrome() const;
    // 8-bit whose 256 entries are i, i, i.
    bool HasGreyPalette() const;

  private:
    bool Reallocate(int width, int height, int bitsPerPixel);
    void ResetPalette();

    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 24;
    int stride_ = 0;
    TMemoryBlock pixels_;
    std::vector<TRGB> palette_;
};

}  // namespace velkaro
