// Decoding the first frame of a JPEG XL file with libjxl.
#pragma once

#include <cstdint>
#include <span>

#include "base/progress.h"
#include "formats/jxl/jxlheader.h"

namespace velkaro {

class TRgbRowTarget;

// Decodes the first displayed frame of `file` (its header read before), turned as the file
// says, into `target` (`Begin` runs here). libjxl hands the pixels out as runs of a row, tile
// by tile, so they go into the buffer rather than to a row stream. False on bad data, when the
// file ends early (the rows decoded by then stay) or when memory runs out.
bool DecodeJxlFrame(std::span<const uint8_t> file, const TJxlHeader& header, TRgbRowTarget& target,
                    TProgressRec& progress);

}  // namespace velkaro
