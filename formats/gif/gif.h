// GIF reading: one frame of a GIF 87a/89a file, composed over the frames before it when the
// file is an animation. Written here rather than on a GIF library because the frame choice,
// the composition, the record's fields and the failure rules are this library's own.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads frame params.ImageIndex() (the last frame when the index is negative or beyond the
// last) from the stream's position into `bitmap` and `params`. A file of one frame gives that
// frame at its own size: ie1g for a black-and-white table, else ie24RGB, or ie8p with
// params.NativePixelFormat. A file of several frames gives the screen on which frames 0 to the
// selected one were drawn in turn, converted to the selected frame's format; Width and Height
// are then the screen's size, StoredWidth and StoredHeight the frame's. Transparency comes out
// in options.alphaMask (none when no pixel is transparent or options.ignoreAlpha is set). The
// whole file is walked, so ImageCount and GifComments cover every frame. Bad data set
// *progress.Aborting and stop; nothing is raised for them.
void ReadGif(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options);

// The fields of the format that `velkaro info` shows.
TFormatDetails GifDetails(const TIOParamsVals& params);

}  // namespace velkaro
