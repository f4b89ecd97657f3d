// CIE L*a*b* (D65 white) <-> sRGB for rows of the ieCIELab layout: three bytes L, a, b, where
// L maps 0..255 onto L* 0..100 and a, b are signed bytes holding a* and b* directly.
#pragma once

#include <cstdint>

namespace velkaro {

// `width` Lab pixels to B,G,R bytes (the ie24RGB layout).
void LabToBgrRow(const uint8_t* lab, uint8_t* bgr, int32_t width);

// `width` B,G,R pixels to Lab bytes.
void BgrToLabRow(const uint8_t* bgr, uint8_t* lab, int32_t width);

}  // namespace velkaro
