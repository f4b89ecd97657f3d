// How far a reader believes the picture size a file declares.
#pragma once

#include <cstdint>

#include "base/progress.h"

namespace velkaro {

// Any real picture fits under this many pixels whatever its file's size.
inline constexpr int64_t kAlwaysPlausiblePixels = 100'000'000;

// No reader allocates a picture of more pixels than this process-wide ceiling; 2^28 unless
// set otherwise. Set it before loading starts (it is read without a lock).
inline constexpr int64_t kDefaultPixelCeiling = int64_t{1} << 28;
int64_t PixelCeiling();
void SetPixelCeiling(int64_t pixels);

// True when `width` × `height` is under the ceiling and believable for a file that holds
// `availableBytes` of picture data, where one byte of the format's data can stand for at most
// `pixelsPerByte` pixels (its best compression, with room for files cut short). A few bytes
// declaring 65,000 × 65,000 pixels would otherwise cost gigabytes and a minute of decoding
// filler.
bool PlausiblePictureSize(int64_t width, int64_t height, int64_t availableBytes,
                          int64_t pixelsPerByte);
// The same rule for a count of pixels, e.g. all the frames of an animation that one load
// decodes together.
bool PlausiblePixelCount(int64_t pixels, int64_t availableBytes, int64_t pixelsPerByte);

// The same checks for a reader: false when refused, the reason then recorded in `progress`
// and its Aborting set.
bool AdmitPictureSize(TProgressRec& progress, int64_t width, int64_t height, int64_t availableBytes,
                      int64_t pixelsPerByte);
bool AdmitPixelCount(TProgressRec& progress, int64_t pixels, int64_t availableBytes,
                     int64_t pixelsPerByte);
// The file-data rule alone, for a format that measures its data in other units than pixels
// (`units` decoded bytes, say); a refusal names `pixels` as the declared count.
bool AdmitFileData(TProgressRec& progress, int64_t pixels, int64_t units, int64_t availableBytes,
                   int64_t unitsPerByte);

}  // namespace velkaro
