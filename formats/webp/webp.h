// WebP pictures (still or animated, lossy or lossless) through libwebp and its demuxer.
#pragma once

#include "base/progress.h"
#include "formats/infolines.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads the WebP file from the stream's position to its end: the first frame on the canvas as
// ie24RGB, its alpha in options.alphaMask unless options.ignoreAlpha (a frame that leaves part of
// the canvas uncovered has alpha there too), the EXIF, XMP and ICCP chunks into the record (the
// EXIF orientation as stored: the pixels are not turned). A still picture without alpha sends
// its rows to options.rowStream when one is offered. Bad data set *progress.Aborting, keeping
// the rows decoded so far; nothing is raised.
void ReadWebp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TIEReadOptions& options);

// "RIFF", a size, "WEBP" at the stream's position, which is left where it was.
bool IsWebpStream(TStream& stream);

// Codec (lossy or lossless), bit depth, alpha and the colour profile's name.
TFormatDetails WebpInfoLines(const TIOParamsVals& params);

}  // namespace velkaro
