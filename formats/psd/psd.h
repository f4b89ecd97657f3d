// Photoshop documents: the merged picture, with the document's resources as metadata.
#pragma once

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

struct TPsdReadOptions : TIEReadOptions {
    // Keep grey, indexed, 16-bit, CMYK and Lab pictures in their own pixel format instead of
    // ie24RGB.
    bool nativePixelFormat = false;
};

// Reads the Photoshop document at the stream's position: bitmap-mode pictures as ie1g, every
// other picture as ie24RGB (or its own format with options.nativePixelFormat). Unless
// options.ignoreAlpha, transparency (the first channel beyond the colour channels, the
// transparent index of an indexed picture, or the only layer of a one-layer document) comes
// back in options.alphaMask. With params.ThumbnailOnly the stored thumbnail is the picture
// when there is one. Bad data set *progress.Aborting and stop; nothing is raised.
void ReadPsd(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TPsdReadOptions& options);

// The fields of the format that `velkaro info` shows.
TFormatDetails PsdDetails(const TIOParamsVals& params);

}  // namespace velkaro
