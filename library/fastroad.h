// The fast road: a JPEG decoded already shrunk by the codec (1/2, 1/4 or 1/8), for batches
// that trade the exact bytes for speed.
#pragma once

#include <cstdint>
#include <string>

#include "formats/jpegoptions.h"

namespace velkaro {

// The codec's largest shrink whose picture still holds at least twice the fitted size in
// each direction, for a `width` x `height` picture fitted into the box; jsFull when none
// does (small pictures, pictures kept at their size).
TIOJPEGScale FastLoadScale(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight);

// The same for the file at `path` when it holds a JPEG (its header is read); jsFull for any
// other file.
TIOJPEGScale FastLoadScaleOfFile(const std::string& path, int32_t boxWidth, int32_t boxHeight);

}  // namespace velkaro
