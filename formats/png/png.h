// PNG reading through libpng.
#pragma once

#include <string>

#include "formats/progress.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;
class TRadidArIO;

// Reads a PNG from the stream's current position into `bitmap` (ie24RGB with a separate
// alpha channel, ie1g for 1-bit grey; ie8g, ieGray16 or ie8p when params.NativePixelFormat
// keeps them) and `params`. Never raises: bad data, short reads and any other failure set
// *progress.Aborting and keep the rows decoded so far. `headerOnly` fills `params` only.
void ReadPng(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool headerOnly,
             TProgressRec& progress);

// The loader's operations. A file that cannot be opened raises; bad data set Aborting.
// LoadPngFromFile hands the loader's Background to the reader and takes a bKGD colour back.
void LoadPngFromFile(TRadidArIO& io, const std::string& fileName);
void LoadPngFromStream(TRadidArIO& io, TStream& stream);

}  // namespace velkaro
