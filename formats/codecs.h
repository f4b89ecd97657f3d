// The library's own readers and writers, one row per file-type code. The extensions of each
// code are the registry's; adding a decoder is one reader function plus one row here.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads the picture at the stream's position. Bad data set *progress.Aborting and stop;
// with options.headerOnly only the record is filled (the read-parameters-only query).
using TIEReadFunction = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                 TProgressRec& progress, TIEReadOptions& options);
// Encodes a buffer already in ie24RGB or ie1g at the stream's position.
using TIEWriteFunction = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                  TProgressRec& progress);

struct TIECodec {
    int32_t fileType = 0;
    TIEReadFunction read = nullptr;    // null: this build cannot read the format
    TIEWriteFunction write = nullptr;  // null: this build cannot write the format
    // Files are read through an 8192-byte read buffer; readers that fetch large blocks
    // themselves go straight to the file.
    bool readBuffer = true;
    // Four letters of the 12-byte header that frames the format in a stream of several
    // pictures (see TRadidArIO::StreamHeaders); null when the format has none.
    const char* streamTag = nullptr;
};

// The row of `fileType`, or null when the library has no codec of its own for it.
const TIECodec* FindCodec(int32_t fileType);

}  // namespace velkaro
