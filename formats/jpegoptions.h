// Option values of the JPEG reader and writer, stored as bytes in the parameter record.
#pragma once

#include <cstdint>

namespace velkaro {

// Unscoped with a byte underlying type: every byte value stays representable, so a value
// read from outside never makes a field hold something the enum cannot express.
enum TIOJPEGColorSpace : uint8_t {
    jcRGB = 0,
    jcGrayScale = 1,
    jcYCbCr = 2,
    jcCMYK = 3,
    jcYCbCrK = 4
};

enum TIOJPEGDctMethod : uint8_t { jdmISlow = 0, jdmIFast = 1, jdmFloat = 2 };

// Luminance sampling relative to chroma: 2 x 1, 2 x 2, 1 x 1.
enum TIOJPEGChromaSubsampling : uint8_t { jss422 = 0, jss420 = 1, jss444 = 2 };

enum TIOJPEGScale : uint8_t { jsAuto = 0, jsFull = 1, jsHalf = 2, jsQuarter = 3, jsEighth = 4 };

// The denominator of a fixed scale: 2, 4 or 8; 1 for jsFull, jsAuto and unknown values.
constexpr int32_t ScaleDenominatorOf(TIOJPEGScale scale) {
    switch (scale) {
        case jsHalf:
            return 2;
        case jsQuarter:
            return 4;
        case jsEighth:
            return 8;
        default:
            return 1;
    }
}

}  // namespace velkaro
