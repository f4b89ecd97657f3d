// JPEG reading and writing on a bare buffer and parameter record.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/progress.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// What ReadJpeg is asked to do besides the common options (headerOnly: fill the record,
// decode no pixels).
struct TJpegReadOptions : TIEReadOptions {
    bool nativePixelFormat = false;  // grey stays ie8g and CMYK stays ieCMYK
    int32_t rowsToRead = -1;         // negative: every row
    bool readIccChunks = true;       // assemble "ICC_PROFILE" APP2 chunks into SourceColorProfile
    bool readMetadata = true;        // act on the kept markers (orientation)
    // A tables-only stream (quantisation and Huffman tables, no picture) read before the
    // picture, for pictures stored without their own tables.
    std::span<const uint8_t> tables;
    // Three components are R,G,B as stored: no colour transform, whatever the codec guesses.
    bool storedRgb = false;
    // Four-component pictures hold plain ink amounts rather than their complements.
    bool plainInks = false;
};

// Decodes a JPEG that starts within 150 bytes of the stream's position into `bitmap` and fills
// the JPEG fields of `params`. Bad data set *progress.Aborting and raise nothing. Result: the
// number of rows decoded.
int32_t ReadJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                 const TJpegReadOptions& options = {});

// Encodes `bitmap` at the stream's position with the settings and markers of `params` (the
// marker list is sorted in place). A refused write sets *progress.Aborting; codec errors
// raise EIEJpegException.
void WriteJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress);

// A picture's B,G,R rows by number, top first, each width × 3 bytes.
struct TJpegRowSource {
    int32_t width = 0;
    int32_t height = 0;
    std::function<const uint8_t*(int32_t row)> row;
};

// What WriteJpeg writes at `quality` for a record whose marker list is already sorted,
// changing nothing it is given: several encodings of one source and record may run at once
// on different threads, as long as `row` may be called so.
void WriteJpegAtQuality(TStream& stream, const TJpegRowSource& source, const TIOParamsVals& params,
                        int32_t quality, TProgressRec& progress);

}  // namespace velkaro
