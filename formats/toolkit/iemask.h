// An 8-bit transparency matrix (255 opaque, 0 transparent) in which readers hand the alpha of
// a picture to their loaders, which copy it into the buffer's alpha channel.
#pragma once

#include <cstdint>
#include <vector>

namespace velkaro {

class TIEBitmap;

class TIEMask {
  public:
    // Sizes the mask to width × height and fills it with 255. False (mask empty) when a side
    // is not positive or the memory cannot be had.
    bool Allocate(int32_t width, int32_t height);
    void Free();

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool IsEmpty() const { return values_.empty(); }

    // The row's first value, null outside the mask. Writing through it bypasses the Full
    // bookkeeping: call RecomputeFull afterwards.
    uint8_t* ScanRow(int32_t row);
    const uint8_t* ScanRow(int32_t row) const;

    // Coordinates must lie inside the mask. A value below 255 clears Full.
    uint8_t Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint8_t value);
    void Fill(uint8_t value);

    // Every value is 255 (as far as SetPixel, Fill and RecomputeFull know).
    bool Full() const { return full_; }
    void RecomputeFull();

    // Copies the mask value for value into the bitmap's alpha channel (created when
    // missing). False when the sizes differ or the alpha channel cannot be had.
    bool CopyToAlphaChannel(TIEBitmap& bitmap) const;

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool full_ = true;
    std::vector<uint8_t> values_;
};

}  // namespace velkaro
