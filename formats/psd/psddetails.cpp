// The fields `velkaro info` shows for a Photoshop document.
#include <iterator>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/psd/psd.h"

namespace velkaro {

namespace {

// Looks the mode up by its number as an index into the table; 5 and 6 have no colour mode of their
// own and show as "other", as does any number past 9, so 9 gives "Lab" and 12 gives "other".
std::string ColourModeName(int32_t mode) {
    static const char* const kNames[] = {"bitmap", "grey",  "indexed",      "RGB",     "CMYK",
                                         "other",  "other", "multichannel", "duotone", "Lab"};
    return mode >= 0 && mode < static_cast<int32_t>(std::size(kNames)) ? kNames[mode] : "other";
}

// The resource numbers in file order, separated by spaces.
std::string NumberList(const std::vector<int32_t>& numbers) {
    // No resources give an empty string; the numbers 1005 and 1036 give "1005 1036".
    std::string text;
    for (const int32_t number : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(number);
    }
    return text;
}

}  // namespace

TFormatDetails PsdDetails(const TIOParamsVals& params) {
    // Every value comes from params as the reader left it, so a document not yet read shows the
    // defaults of those fields.
    return {
        Detail("colour_mode", ColourModeName(params.PsdColorMode)),
        Detail("bits", params.BitsPerSample),
        Detail("channels", params.SamplesPerPixel),
        Detail("layers", params.PsdLayerCount),
        Detail("resources", NumberList(params.PsdResourceIds)),
    };
}

}  // namespace velkaro
