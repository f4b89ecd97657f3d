// Resampling of image buffers: the size rule of a resample request and the engine entry that
// picks an engine by filter and pixel format.
#pragma once

#include <cstdint>
#include <optional>

#include "base/progress.h"
#include "image/vazadirer.h"

namespace velkaro {

// Resampling filters; the value selects the engine and the kernel.
enum TResampleFilter : uint8_t {
    rfNone = 0,  // nearest neighbour
    rfTriangle = 1,
    rfHermite = 2,
    rfBell = 3,
    rfBSpline = 4,
    rfLanczos3 = 5,
    rfMitchell = 6,
    rfNearest = 7,
    rfLinear = 8,
    rfFastLinear = 9,
    rfBilinear = 10,
    rfBicubic = 11,
    rfProjectBW = 12,
    rfProjectWB = 13,
};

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
