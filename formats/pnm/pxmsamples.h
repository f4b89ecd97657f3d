// Anymap samples of 0..maxval to the buffer's scale, and rows of them into the buffer.
#pragma once

#include <cstdint>

#include "image/vazadirer.h"

namespace velkaro {

class TPxmSampleScale {
  public:
    // `maxval` is 1..65535.
    explicit TPxmSampleScale(int64_t maxval) : maxval_(maxval) {}

    // trunc(v / maxval × 255), exact in integers; 16-bit samples of maxval 65535 give their
    // high byte. Values above maxval (the file breaks its own rule) give 255.
    uint8_t To8(int64_t value) const;
    // Samples of maxval 65535 as they are, others stretched to 0..65535.
    uint16_t To16(int64_t value) const;

  private:
    int64_t maxval_;
};

// Writes pixel x of a buffer row of ie24RGB, ieRGB48 or ieGray16 pixels from its samples
// (1: grey, 3: red, green, blue).
void StorePxmPixel(const int64_t* samples, int samplesPerPixel, const TPxmSampleScale& scale,
                   TIEPixelFormat format, uint8_t* row, int64_t x);

}  // namespace velkaro
