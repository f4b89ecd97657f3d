// Windows icons and cursors: one picture out of the file's directory.
#pragma once

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads directory entry params.IconIndex (ReadIco) or params.CursorIndex (ReadCur) from the
// stream's position: bitmap entries as ie1g (two colours) or ie24RGB, their transparency in
// options.alphaMask unless options.ignoreAlpha (an icon hands out no mask when nothing is
// transparent, a cursor always does); PNG entries through the PNG reader. An icon file that
// is a plain BMP goes to the BMP reader. An index outside the directory, entries that cannot
// be decoded and sizes the data cannot back set *progress.Aborting.
void ReadIco(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);
void ReadCur(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

// The fields of the formats that `velkaro info` shows.
TFormatDetails IconDetails(const TIOParamsVals& params);
TFormatDetails CursorDetails(const TIOParamsVals& params);

}  // namespace velkaro
