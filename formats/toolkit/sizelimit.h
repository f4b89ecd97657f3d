// How far a reader believes the picture size a file declares.
#pragma once

#include <cstdint>

namespace velkaro {

// Any real picture fits under this many pixels whatever its file's size.
inline constexpr int64_t kAlwaysPlausiblePixels = 100'000'000;

// True when `width` × `height` is believable for a file that holds `availableBytes` of
// picture data, where one byte of the format's data can stand for at most `pixelsPerByte`
// pixels (its best compression, with room for files cut short). A few bytes declaring
// 65,000 × 65,000 pixels would otherwise cost gigabytes and a minute of decoding filler.
bool PlausiblePictureSize(int64_t width, int64_t height, int64_t availableBytes,
                          int64_t pixelsPerByte);
// The same rule for a count of pixels, e.g. all the frames of an animation that one load
// decodes together.
bool PlausiblePixelCount(int64_t pixels, int64_t availableBytes, int64_t pixelsPerByte);

}  // namespace velkaro
