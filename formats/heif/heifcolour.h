// A profile for HEIF and AVIF pictures that describe their colours by code points (an nclx
// colour box) instead of carrying an ICC profile: a Display P3 or BT.2020 picture without one
// would look dull in its JPEG copy.
#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <vector>

namespace velkaro {

// The ICC profile the picture's colour description stands for; empty when it has none, when
// it says sRGB (what a JPEG without a profile is taken to be) or when no profile can say it
// (the PQ and HLG curves of HDR pictures, log curves).
std::vector<uint8_t> ProfileOfColourDescription(const heif_image_handle* picture);

}  // namespace velkaro
