// The merged picture at the end of a Photoshop file: every channel with one compression and
// one table of row byte counts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/progress.h"
#include "formats/psd/psdheader.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {

struct TPsdMergedInput {
    const TPsdHeader& header;
    const std::vector<uint8_t>& colourTable;  // 768 bytes: red, green, blue planes; or empty
    int32_t transparentIndex = -1;
};

// Decodes the picture at the reader's position into `picture` (allocated here in the
// header's TargetFormat) and its transparency into `alpha` when `alpha` is given and the file
// has any (else `alpha` is reset). False when the compression is not one this reader
// decodes (nothing is allocated then) or memory cannot be had.
bool DecodePsdMerged(TBoundedReader& reader, const TPsdMergedInput& input, TIEBitmap& picture,
                     std::unique_ptr<TIEMask>* alpha, TProgressRec& progress);

}  // namespace velkaro
