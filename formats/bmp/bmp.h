// Windows device-independent bitmap reading.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

struct TBmpReadOptions : TIEReadOptions {
    // Bytes of BMP data from the stream's position; 0 lets the file header tell.
    int64_t dataLength = 0;
    // The data start with the info header (a bitmap inside another container).
    bool noFileHeader = false;
};

// Reads a BMP from the stream's current position into `bitmap` and `params`. Unless
// options.ignoreAlpha, 32-bit files whose fourth bytes are mixed hand their alpha over in
// options.alphaMask (left null when the alpha is all 0 or all 255). Bad data set
// *progress.Aborting and stop; they raise nothing. Stream errors pass through.
void ReadBmp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TBmpReadOptions& options);

}  // namespace velkaro
