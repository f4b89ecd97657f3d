// What a format shows about a loaded picture beyond the common fields (`velkaro info`): labelled
// values read from the parameter record.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velkaro {

class TIOParamsVals;

struct TInfoLine {
    std::string label;  // lower case, words joined by "_" (it is also a JSON key)
    std::variant<int32_t, bool, std::string> value;
};

using TInfoLines = std::vector<TInfoLine>;
using TInfoLinesFunction = TInfoLines (*)(const TIOParamsVals& params);

// The lines of a picture coded by one of the newer codecs (CodecName): codec, bits per sample,
// alpha, and the colour profile's name when it has one (the frames are a common line).
TInfoLines CodedPictureInfoLines(const TIOParamsVals& params);

}  // namespace velkaro
