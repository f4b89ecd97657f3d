// Row kernels of the pixel-format conversion: each turns one row of one format into one row
// of another, with no per-pixel dispatch on the format.
#pragma once

#include <cstdint>

#include "image/vazadirer.h"

namespace velkaro {

using TRowKernel = void (*)(const uint8_t* source, uint8_t* target, int32_t width);

// The kernel converting `from` rows straight into `to` rows, or null when the pair goes
// through ie24RGB (or needs a palette: ie8p sources, ie8p and ie1g targets of colours).
TRowKernel DirectRowKernel(TIEPixelFormat from, TIEPixelFormat to);

}  // namespace velkaro
