// `velkaro info` lines of a Photoshop document.
#include <iterator>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "tools/velkaro/info_details.h"

namespace velkaro::cli {

namespace {

std::string ColourModeName(int32_t mode) {
    // The table is indexed by the PSD colour-mode number; entries 5 and 6 are named "other" too.
    static const char* const kNames[] = {"bitmap", "grey",  "indexed",      "RGB",     "CMYK",
                                         "other",  "other", "multichannel", "duotone", "Lab"};
    // Negative numbers and numbers past the ten entries also give "other", so no number reads
    // outside the table.
    return mode >= 0 && mode < static_cast<int32_t>(std::size(kNames)) ? kNames[mode] : "other";
}

// The resource numbers in file order, separated by spaces.
std::string NumberList(const std::vector<int32_t>& numbers) {
    // An empty list gives an empty string; {1005, 1036} gives "1005 1036".
    std::string text;
    for (const int32_t number : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(number);
    }
    return text;
}

}  // namespace

std::vector<InfoDetail> PsdDetails(const TIOParamsVals& params) {
    // The lines always come in this order, all five even when a count is zero.
    return {
        Detail("colour_mode", ColourModeName(params.PsdColorMode)),
        Detail("bits", params.BitsPerSample),
        Detail("channels", params.SamplesPerPixel),
        Detail("layers", params.PsdLayerCount),
        Detail("resources", NumberList(params.PsdResourceIds)),
    };
}

}  // namespace velkaro::cli
