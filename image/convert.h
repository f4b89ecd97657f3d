// Conversion of an image buffer's pixels from one pixel format to another.
#pragma once

#include <cstdint>

#include "image/vazadirer.h"

namespace velkaro {

// Grey weights of red, green and blue in percent; process-wide and fixed.
inline constexpr uint32_t GreyWeightRed = 21;
inline constexpr uint32_t GreyWeightGreen = 71;
inline constexpr uint32_t GreyWeightBlue = 8;

// 8-bit grey level of an 8-bit colour with the grey weights (truncated).
constexpr uint8_t Grey8(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>(
        (GreyWeightRed * red + GreyWeightGreen * green + GreyWeightBlue * blue) / 100);
}

// Fills `destination` (already allocated in the new format, same width and height as the
// source) from `source` (the old format), row by row, then hands the source's alpha channel
// over to the destination. Conversion to ie1g follows source.DitherSetting() (0 ordered
// dither, otherwise threshold at the mean colour); conversion of colour pictures to ie8p
// builds the palette with TIEQuantizer. Rows are reached only through ScanRow/ScanRowKeep.
void ConvertPixels(TIEBitmap& destination, TIEBitmap& source);

// Converts one row of `width` pixels for pairs that need no palette and no whole-picture
// statistics: any source but ie8p, any target but ie1g and ie8p (and not ieNone). Returns
// false, touching nothing, for the other pairs. Same format in and out copies the row.
bool ConvertRow(TIEPixelFormat sourceFormat, const uint8_t* source, TIEPixelFormat targetFormat,
                uint8_t* target, int32_t width);

}  // namespace velkaro
