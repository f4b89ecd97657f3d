// The image resource section of a Photoshop file: resolution, IPTC, ICC profile, XMP,
// thumbnail and the transparent index of an indexed picture.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

class TIOParamsVals;

struct TPsdResources {
    int32_t transparentIndex = -1;       // resource 1047; -1 when absent
    std::vector<uint8_t> thumbnailJpeg;  // resource 1036 after its 28-byte header
};

// Reads the section whose length field is at the reader's position into `params` (DpiX,
// DpiY, IptcInfo, SourceColorProfile, XmpPacket, PsdResourceIds) and leaves the reader at the
// section's end. `fileStart`: where the file begins (blocks start at even offsets from it).
TPsdResources ReadPsdResources(TBoundedReader& reader, int64_t fileStart, TIOParamsVals& params);

}  // namespace velkaro
