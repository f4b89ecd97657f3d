/*
 * Maps anymap samples of 0..maxval onto 8- or 16-bit buffer values and writes one pixel in the
 * buffer's layout, a grey sample filling all three channels.
 */
#include "formats/pnm/pxmsamples.h"

#include <cstring>

namespace velkaro {

uint8_t TPxmSampleScale::To8(int64_t value) const {
    if (value >= maxval_) return 255;
    if (maxval_ == 65535) return static_cast<uint8_t>(value >> 8);
    // Multiplying before dividing keeps it exact: maxval 15, value 7 gives 7 × 255 / 15 = 119.
    return static_cast<uint8_t>(value * 255 / maxval_);
}

uint16_t TPxmSampleScale::To16(int64_t value) const {
    if (value >= maxval_) return 65535;
    // maxval 255, value 128 gives 128 × 65535 / 255 = 32896.
    return static_cast<uint16_t>(value * 65535 / maxval_);
}

void StorePxmPixel(const int64_t* samples, int samplesPerPixel, const TPxmSampleScale& scale,
                   TIEPixelFormat format, uint8_t* row, int64_t x) {
    // Grey is one sample standing for all three.
    const int64_t red = samples[0];
    const int64_t green = samples[samplesPerPixel == 3 ? 1 : 0];
    const int64_t blue = samples[samplesPerPixel == 3 ? 2 : 0];
    if (format == ieRGB48) {
        const uint16_t words[3] = {scale.To16(red), scale.To16(green), scale.To16(blue)};
        // Three words in the machine's byte order, 6 bytes per pixel.
        std::memcpy(row + x * 6, words, sizeof(words));
    } else if (format == ieGray16) {
        const uint16_t word = scale.To16(red);
        std::memcpy(row + x * 2, &word, sizeof(word));
    } else {
        // An ie24RGB pixel holds blue first, then green, then red.
        uint8_t* pixel = row + x * 3;
        pixel[0] = scale.To8(blue);
        pixel[1] = scale.To8(green);
        pixel[2] = scale.To8(red);
    }
}

}  // namespace velkaro
