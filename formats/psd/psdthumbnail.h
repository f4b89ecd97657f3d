// The JPEG thumbnail a Photoshop file keeps among its image resources.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

class TIOParamsVals;

// Decodes `jpeg` into params.ExifThumbnail (made when missing). A damaged thumbnail is
// dropped without stopping the load of the picture. Result: a thumbnail was decoded.
bool DecodePsdThumbnail(std::span<const uint8_t> jpeg, TIOParamsVals& params);

}  // namespace velkaro
