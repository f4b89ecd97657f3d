// Resampling of image buffers: the size rule of a resample request and the engine entry that
// picks an engine by filter and pixel format.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/progress.h"
#include "image/vazadirer.h"
#include "processing/radidarproc.h"

namespace velkaro {

struct TResampleSize {
    int32_t width = 0;
    int32_t height = 0;
};

// New size for a source of width × height: −1 follows the aspect ratio, 0 keeps the side,
// any other value counts by its magnitude; each side is at least 1. Empty when the source
// has no area or both requests are negative.
std::optional<TResampleSize> ResampleTargetSize(int32_t width, int32_t height, int32_t newWidth,
                                                int32_t newHeight);

// Fills `target`, allocated at the new size in the source's pixel format. Fully transparent
// pixels of an ie24RGB source with an alpha channel are set to grey (128, 128, 128) in the
// source first; the alpha channel is resampled alongside. `onProgress` may be empty.
void ResampleBitmap(TIEBitmap& source, TIEBitmap& target, TResampleFilter filter, void* sender,
                    const TIEProgressEvent& onProgress);

}  // namespace velkaro
