// JPEG XL pictures through libjxl.
#pragma once

#include "base/progress.h"
#include "formats/infolines.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads the JPEG XL file (bare codestream or container) from the stream's position to its end:
// the first frame, turned as the codestream's orientation says (so the EXIF orientation is set
// to 1), as ie24RGB; deeper samples keep their high 8 bits. Alpha goes into options.alphaMask
// unless options.ignoreAlpha. The Exif and xml boxes and the colour profile of the decoded
// pixels (unless it is sRGB) go into the record. Bad data and library errors set
// *progress.Aborting; nothing is raised.
void ReadJxl(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

// The codestream signature FF 0A or the container's signature box at the stream's position,
// which is kept.
bool IsJxlStream(TStream& stream);

// Codec, bit depth, alpha and the colour profile's name.
TFormatDetails JxlInfoLines(const TIOParamsVals& params);

}  // namespace velkaro
