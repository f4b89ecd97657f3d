// Decoding a HEIF picture with libheif into rows of 8-bit samples.
#pragma once

#include "base/progress.h"

struct heif_context;
struct heif_image_handle;

namespace velkaro {

class TRgbRowTarget;

// Decodes `picture` of `context`, turned, mirrored and cropped as the file says, and hands its
// rows to `target` (`Begin` runs here). With `alpha` the picture's alpha channel comes along.
// Extra threads decode grid tiles only while spare cores are free. False on a library error, a
// decoded size other than the declared one, when memory runs out or when `progress` asks to
// stop.
bool DecodeHeifPicture(heif_context* context, const heif_image_handle* picture, bool alpha,
                       TRgbRowTarget& target, TProgressRec& progress);

}  // namespace velkaro
