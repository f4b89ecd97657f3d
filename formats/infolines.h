// The fields `velkaro info` shows for pictures coded by the newer codecs.
#pragma once

#include "formats/formatdetails.h"

namespace velkaro {

class TIOParamsVals;

// Codec (CodecName), bits per sample, alpha, and the colour profile's name when it has one
// (the frames are a common line).
TFormatDetails CodedPictureInfoLines(const TIOParamsVals& params);

}  // namespace velkaro
