// `velkaro info` fields of icons and cursors.
#include <string>

#include "formats/ico/ico.h"
#include "formats/ioparams.h"

namespace velkaro {

// Joins the recorded entries as width x height x bits with commas, e.g. "16x16x4, 32x32x32". Slots
// with width 0 (unset, or 256 pixels and wider) are skipped.
TFormatDetails IconDetails(const TIOParamsVals& params) {
    std::string sizes;
    for (size_t i = 0; i < params.IconSizes.size(); ++i) {
        const TIEIconSize& size = params.IconSizes[i];
        if (size.Width == 0) continue;
        if (!sizes.empty()) sizes += ", ";
        sizes += std::to_string(size.Width) + "x" + std::to_string(size.Height) + "x" +
                 std::to_string(params.IconBitCounts[i]);
    }
    return {Detail("entry", params.IconIndex), Detail("entries", sizes)};
}

// Reports the chosen entry index and the hot spot taken from that cursor entry.
TFormatDetails CursorDetails(const TIOParamsVals& params) {
    return {Detail("entry", params.CursorIndex), Detail("hotSpotX", params.CursorHotSpotX),
            Detail("hotSpotY", params.CursorHotSpotY)};
}

}  // namespace velkaro
