/*
 * Judges a declared picture size against a process-wide pixel ceiling held in an atomic and
 * against what the file's data could encode. The Plausible functions only answer; the Admit
 * functions also record a refusal in the progress record. All but AdmitFileData go through Judge,
 * which checks the ceiling and then the data.
 */
#include "formats/toolkit/sizelimit.h"

#include <atomic>

namespace velkaro {

namespace {

std::atomic<int64_t> pixelCeiling{kDefaultPixelCeiling};

bool DataCanHold(int64_t units, int64_t availableBytes, int64_t unitsPerByte) {
    // Counts up to kAlwaysPlausiblePixels always pass; above that, 200,000,000 pixels at 1,048,576
    // per byte need at least 190 bytes of data.
    return units <= kAlwaysPlausiblePixels || units / unitsPerByte <= availableBytes;
}

TSizeRefusalKind Judge(int64_t pixels, int64_t availableBytes, int64_t pixelsPerByte) {
    // The ceiling is tested first, so the -1 from PixelsOf for bad sides is refused as
    // OverPixelCeiling.
    if (pixels < 0 || pixels > PixelCeiling()) return TSizeRefusalKind::OverPixelCeiling;
    if (!DataCanHold(pixels, availableBytes, pixelsPerByte)) {
        return TSizeRefusalKind::BeyondFileData;
    }
    return TSizeRefusalKind::None;
}

// Sides from files fit in 32 bits, so the product cannot overflow; other sides give -1.
int64_t PixelsOf(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return -1;
    return width * height;
}

bool Admit(TProgressRec& progress, TSizeRefusalKind kind, int64_t pixels) {
    if (kind == TSizeRefusalKind::None) return true;
    progress.Refuse({kind, pixels});
    return false;
}

}  // namespace

int64_t PixelCeiling() {
    // Relaxed loads and stores keep the value itself atomic but order nothing around it.
    return pixelCeiling.load(std::memory_order_relaxed);
}

void SetPixelCeiling(int64_t pixels) {
    pixelCeiling.store(pixels, std::memory_order_relaxed);
}

bool PlausiblePictureSize(int64_t width, int64_t height, int64_t availableBytes,
                          int64_t pixelsPerByte) {
    return PlausiblePixelCount(PixelsOf(width, height), availableBytes, pixelsPerByte);
}

bool PlausiblePixelCount(int64_t pixels, int64_t availableBytes, int64_t pixelsPerByte) {
    return Judge(pixels, availableBytes, pixelsPerByte) == TSizeRefusalKind::None;
}

bool AdmitPictureSize(TProgressRec& progress, int64_t width, int64_t height, int64_t availableBytes,
                      int64_t pixelsPerByte) {
    return AdmitPixelCount(progress, PixelsOf(width, height), availableBytes, pixelsPerByte);
}

bool AdmitPixelCount(TProgressRec& progress, int64_t pixels, int64_t availableBytes,
                     int64_t pixelsPerByte) {
    return Admit(progress, Judge(pixels, availableBytes, pixelsPerByte), pixels);
}

bool AdmitFileData(TProgressRec& progress, int64_t pixels, int64_t units, int64_t availableBytes,
                   int64_t unitsPerByte) {
    // Unlike AdmitPixelCount, this skips the pixel ceiling and tests only whether availableBytes
    // can hold units.
    const bool holds = DataCanHold(units, availableBytes, unitsPerByte);
    return Admit(progress, holds ? TSizeRefusalKind::None : TSizeRefusalKind::BeyondFileData,
                 pixels);
}

}  // namespace velkaro
