// PNG reading through libpng.
#pragma once

#include "base/progress.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads a PNG from the stream's current position into `bitmap` (ie24RGB with a separate
// alpha channel, ie1g for 1-bit grey; ie8g, ieGray16 or ie8p when params.NativePixelFormat
// keeps them) and `params`. Never raises: bad data, short reads and any other failure set
// *progress.Aborting and keep the rows decoded so far. A bKGD colour replaces
// params.PngBackground, which a file without one leaves as it was.
void ReadPng(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

}  // namespace velkaro
