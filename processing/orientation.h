// Turning a picture upright by its EXIF orientation code.
#pragma once

#include <cstdint>

namespace velkaro {

class TIEBitmap;

// Undoes EXIF orientation `orientation` (row 0 at the top): 2 mirror left-right, 3 half turn,
// 4 mirror top-bottom, 5 transpose, 6 quarter turn clockwise, 7 transverse, 8 quarter turn
// counter-clockwise; other codes leave the picture alone. Quarter turns exchange width and
// height. Works on formats of whole bytes per pixel; false when the turned buffer cannot be
// allocated (the picture is then unchanged).
bool UndoExifOrientation(TIEBitmap& bitmap, int32_t orientation);

}  // namespace velkaro
