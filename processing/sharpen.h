// Sharpening of 24-bit pixels: each channel is pushed away from the mean of its
// neighbourhood (the window without its centre row and column) by Intensity / 10.
#pragma once

#include <cstdint>
#include <functional>

#include "image/vazadirer.h"

namespace velkaro {

// Sharpens rows y1..y2-1 and columns x1..x2-1 of an ie24RGB buffer in place; the windows
// reach into the whole buffer and always read the unsharpened pixels. `rowDone` (optional)
// is called after each row with the number of rows done.
void SharpenBitmap(TIEBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t intensity, int32_t neighbourhood,
                   const std::function<void(int32_t rowsDone)>& rowDone);

// (p - mean) × intensity / 10 + p, evaluated exactly, truncated toward zero and clamped to
// 0..255 (intensity / 10 taken as the nearest double, as the sharpening uses it).
uint8_t SharpenedValue(int32_t intensity, int32_t p, int32_t mean);

}  // namespace velkaro
