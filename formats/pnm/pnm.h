// Portable anymaps (P1 to P6) and wireless bitmaps.
#pragma once

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads a bitmap (ie1g), graymap or pixmap (ie24RGB; ieRGB48 and ieGray16 for 16-bit samples
// when params.NativePixelFormat is set) from the stream's position. The header's comment
// lines go to params.PxmComments. Samples are scaled so that maxval becomes 255. Bad headers
// and sizes the data cannot back set *progress.Aborting; a file cut short keeps the rows it
// has, the rest stays black.
void ReadPxm(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

// Reads a type-0 wireless bitmap (ie1g) from the stream's position.
void ReadWbmp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TIEReadOptions& options);

// The fields of the format that `velkaro info` shows.
TFormatDetails AnymapDetails(const TIOParamsVals& params);

}  // namespace velkaro
