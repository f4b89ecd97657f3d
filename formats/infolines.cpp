/*
 * Builds the info lines from the record: codec, bits, an alpha flag set for 2 or 4 samples per
 * pixel, and the source profile's name, or "(unnamed)" when its description is empty.
 */
#include "formats/infolines.h"

#include "formats/ioparams.h"

namespace velkaro {

TFormatDetails CodedPictureInfoLines(const TIOParamsVals& params) {
    TFormatDetails lines = {
        {"codec", params.CodecName},
        {"bits", params.BitsPerSample},
        {"alpha", params.SamplesPerPixel == 2 || params.SamplesPerPixel == 4},
    };
    if (const TIEICC* profile = params.FindSourceColorProfile()) {
        const std::string name = profile->Description();
        lines.push_back({"profile", name.empty() ? std::string("(unnamed)") : name});
    }
    return lines;
}

}  // namespace velkaro
