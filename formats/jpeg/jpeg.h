// JPEG reading and writing for the document's load/save object, and the reader and writer
// routines beneath them, usable on a bare buffer and parameter record.
#pragma once

#include <cstdint>
#include <string>

#include "formats/progress.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;
class TRadidArIO;

// What ReadJpeg is asked to do. The loaders use the defaults (with `nativePixelFormat` taken
// from the record).
struct TJpegReadOptions {
    bool nativePixelFormat = false;  // grey stays ie8g and CMYK stays ieCMYK
    int32_t rowsToRead = -1;         // negative: every row
    bool readIccChunks = true;       // assemble "ICC_PROFILE" APP2 chunks into SourceColorProfile
    bool headerOnly = false;         // fill the record, decode no pixels
    bool readMetadata = true;        // act on the kept markers (orientation)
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

// The document operations. The loaders raise only when the file cannot be opened.
void LoadJpegFromFile(TRadidArIO& io, const std::string& fileName);
// Reads from the stream's position; a 12-byte frame header as SaveJpegToStream writes it
// (with StreamHeaders) is recognised and skipped, and the stream is left behind the frame.
void LoadJpegFromStream(TRadidArIO& io, TStream& stream);
// Encodes the document's buffer at the stream's position. A buffer in a format other than
// ie24RGB or ie1g is converted to ie24RGB in place first.
void SaveJpegToStream(TRadidArIO& io, TStream& stream);

}  // namespace velkaro
