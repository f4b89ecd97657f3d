// Resolution equalisation after a load: a picture whose horizontal and vertical resolutions
// differ is stretched along one axis so that its pixels become square.
#pragma once

#include "formats/ioparams.h"
#include "image/vazadirer.h"

namespace velkaro {

// Does nothing when the resolutions agree, either is not positive, or the picture is
// empty. Otherwise the side with the lower resolution grows (the height when the picture is
// wider than high, else the width), both resolutions become the higher one, and the record's
// Width/Height follow. `filtered` resamples in 24 bits with fixed-point linear interpolation
// (converting the picture to ie24RGB), otherwise nearest neighbour in the picture's format.
// An alpha channel is stretched by nearest neighbour. Throws std::bad_alloc, leaving picture
// and record unchanged, when the new picture cannot be allocated.
void EqualiseResolution(TIEBitmap& bitmap, TIOParamsVals& params, bool filtered);

}  // namespace velkaro
