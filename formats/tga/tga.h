// Targa pictures.
#pragma once

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads the Targa picture at the stream's position: 1-bit pictures as ie1g, every other depth
// as ie24RGB. Unless options.ignoreAlpha, 32-bit pictures and pictures with a 32-bit colour
// map hand their alpha over in options.alphaMask (none when every value is 0). Bad data set
// *progress.Aborting and stop; nothing is raised.
void ReadTga(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

// The fields of the format that `velkaro info` shows.
TFormatDetails TgaDetails(const TIOParamsVals& params);

}  // namespace velkaro
