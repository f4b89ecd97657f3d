#include "formats/toolkit/sizelimit.h"

namespace velkaro {

bool PlausiblePictureSize(int64_t width, int64_t height, int64_t availableBytes,
                          int64_t pixelsPerByte) {
    if (width < 0 || height < 0) return false;
    // Sides from files fit in 32 bits, so the product cannot overflow.
    if (width > INT32_MAX || height > INT32_MAX) return false;
    return PlausiblePixelCount(width * height, availableBytes, pixelsPerByte);
}

bool PlausiblePixelCount(int64_t pixels, int64_t availableBytes, int64_t pixelsPerByte) {
    if (pixels < 0) return false;
    return pixels <= kAlwaysPlausiblePixels || pixels / pixelsPerByte <= availableBytes;
}

}  // namespace velkaro
