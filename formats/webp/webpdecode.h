// Decoding a WebP frame with libwebp's incremental decoder, which hands its rows out in order as
// they are finished.
#pragma once

#include "base/progress.h"
#include "formats/webp/webpfile.h"

namespace velkaro {

class TRgbRowTarget;

// Decodes `frame` into `target` (readied for the canvas), at the frame's place on it, a lossy
// frame's filtering on a thread of its own when `spareCore` (a core is held for it). False when
// the data are bad or end before the last row; the rows finished by then are in `target`.
bool DecodeWebpFrame(const TWebpFrame& frame, TRgbRowTarget& target, bool spareCore);

}  // namespace velkaro
