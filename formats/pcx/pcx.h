// PCX pictures and DCX page lists.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

struct TPcxReadOptions : TIEReadOptions {
    // Bytes of PCX data from the stream's position, header included; 0 or less: up to the
    // stream's end. The 256-colour table is the last 768 of them.
    int64_t dataLength = 0;
};

// Reads the PCX picture at the stream's position: 1 bit in one plane as ie1g, every other
// layout as ie24RGB. Bad data set *progress.Aborting and stop; nothing is raised.
void ReadPcx(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TPcxReadOptions& options);

// Reads page params.DcxImageIndex (clamped to the pages there are, and stored back through
// SetImageIndex) of the DCX file at the stream's position.
void ReadDcx(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

// The fields of the formats that `velkaro info` shows.
TFormatDetails PcxDetails(const TIOParamsVals& params);
TFormatDetails DcxDetails(const TIOParamsVals& params);

}  // namespace velkaro
