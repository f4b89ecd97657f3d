// Decoding the first frame of a JPEG XL file with libjxl.
#pragma once

#include <cstdint>
#include <span>

#include "base/progress.h"
#include "formats/jxl/jxlheader.h"

namespace velkaro {

class TRgbRowTarget;

// Decodes the first displayed frame of `file` (its header read before), turned as the file
// says, into `target` (`Begin` runs here, after the decoding: libjxl gives no rows in order).
// Extra threads decode only while spare cores are free. False on bad data, when the file ends
// early (the rows decoded by then stay) or when memory runs out.
bool DecodeJxlFrame(std::span<const uint8_t> file, const TJxlHeader& header, TRgbRowTarget& target,
                    TProgressRec& progress);

}  // namespace velkaro
