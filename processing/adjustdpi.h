// Resolution equalisation after a load: a picture whose horizontal and vertical resolutions
// differ is stretched along one axis so that its pixels become square.
#pragma once

#include <cstdint>
#include <optional>

#include "image/vazadirer.h"

namespace velkaro {

// The picture's stated size and common resolution after an equalisation.
struct TEqualisedResolution {
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpi = 0;
};

// `width` × `height` is the picture's size as its file states it. Does nothing (and returns
// none) when the resolutions agree, either is not positive, or the picture is empty.
// Otherwise the side with the lower resolution grows (the height when the picture is wider
// than high, else the width) and both resolutions become the higher one. `filtered`
// resamples in 24 bits with fixed-point linear interpolation (converting the picture to
// ie24RGB), otherwise nearest neighbour in the picture's format. An alpha channel is
// stretched by nearest neighbour. Throws std::bad_alloc, leaving the picture unchanged, when
// the new picture cannot be allocated.
std::optional<TEqualisedResolution> EqualiseResolution(TIEBitmap& bitmap, int32_t width,
                                                       int32_t height, int32_t dpiX, int32_t dpiY,
                                                       bool filtered);

}  // namespace velkaro
