// Windows device-independent bitmap reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/progress.h"
#include "formats/streams.h"
#include "image/iemask.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;
class TRadidArIO;

// Reads a BMP from the stream's current position into `bitmap` and `params`.
//  dataLength:   bytes of BMP data from the current position; 0 lets the file header tell.
//  ignoreAlpha:  when false, 32-bit files whose fourth bytes are mixed hand their alpha
//                over in `mask` (created when null; reset to null when the alpha is all 0
//                or all 255). The caller owns the mask.
//  noFileHeader: the data starts with the info header (a bitmap inside another container).
//  headerOnly:   fill `params` only; nothing is allocated and no pixel is read.
// Bad data set *progress.Aborting and stop; they raise nothing. Stream errors pass through.
void ReadBmp(TStream& stream, TIEBitmap& bitmap, int64_t dataLength, bool ignoreAlpha,
             std::unique_ptr<TIEMask>& mask, bool noFileHeader, bool headerOnly,
             TProgressRec& progress, TIOParamsVals& params);

// The loader's operations: the document's load frame around ReadBmp. A file that cannot be
// opened raises; bad data set the loader's Aborting.
void LoadBmpFromFile(TRadidArIO& io, const std::string& fileName);
void LoadBmpFromStream(TRadidArIO& io, TStream& stream);

}  // namespace velkaro
