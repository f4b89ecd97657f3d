/*
 * Composes animation frames on one canvas of 24-bit pixels with a separate alpha mask. Add is the
 * only entry point: it applies the previous frame's disposal, creates the canvas on the first call
 * or enlarges it, then draws the frame. previous_ and previousDisposal_ carry one frame's disposal
 * into the next call. Fill and Draw write colours through PutColour and release the bitmap rows
 * when done.
 */
#include "formats/gif/gifcanvas.h"

#include <algorithm>
#include <cstring>

#include "formats/toolkit/indexpalette.h"

namespace velkaro {
namespace {

constexpr uint8_t kRestoreBackground = 2;

void PutColour(uint8_t* pixel, TRGB colour) {
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
}

}  // namespace

bool TGifCanvas::Add(const TGifFrame& frame, int64_t width, int64_t height, TRGB background) {
    // Disposal is applied only when the next frame arrives, so the canvas returned for the
    // selected frame still shows that frame.
    if (started_ && previousDisposal_ == kRestoreBackground) Fill(previous_, background, 0);
    if (!started_ && !Start(width, height, background)) return false;
    if ((pixels_.Width() < width || pixels_.Height() < height) && !Grow(width, height, background))
        return false;
    Draw(frame);
    previous_ = {frame.descriptor.left, frame.descriptor.top, frame.Width(), frame.Height()};
    previousDisposal_ = frame.control.Disposal();
    return true;
}

bool TGifCanvas::Start(int64_t width, int64_t height, TRGB background) {
    // On failure only the pixel buffer is freed and started_ stays false.
    if (!pixels_.Allocate(static_cast<int>(width), static_cast<int>(height), ie24RGB) ||
        !alpha_.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        pixels_.Free();
        return false;
    }
    started_ = true;
    pixels_.Fill(RGBToColor(background));
    alpha_.Fill(0);
    return true;
}

bool TGifCanvas::Grow(int64_t width, int64_t height, TRGB background) {
    const int64_t oldWidth = pixels_.Width();
    const int64_t oldHeight = pixels_.Height();
    // Each side only grows: a 100x50 canvas asked for 80x70 becomes 100x70.
    const int64_t newWidth = std::max(width, oldWidth);
    const int64_t newHeight = std::max(height, oldHeight);
    TIEMask alpha;
    if (!alpha.Allocate(static_cast<int32_t>(newWidth), static_cast<int32_t>(newHeight)) ||
        !pixels_.SetWidth(static_cast<int>(newWidth)) ||
        !pixels_.SetHeight(static_cast<int>(newHeight))) {
        return false;
    }
    // The mask is rebuilt at the new size, so the old alpha rows are copied across, oldWidth bytes
    // each.
    for (int32_t y = 0; y < oldHeight; ++y) {
        std::memcpy(alpha.ScanRow(y), alpha_.ScanRow(y), static_cast<size_t>(oldWidth));
    }
    alpha_ = std::move(alpha);
    // For 100x50 grown to 100x70 this strip is empty, and the next one fills rows 50 to 69 across
    // the full width, both with opaque background.
    Fill({oldWidth, 0, newWidth - oldWidth, oldHeight}, background, 255);
    Fill({0, oldHeight, newWidth, newHeight - oldHeight}, background, 255);
    return true;
}

void TGifCanvas::Fill(const TRect& rect, TRGB colour, uint8_t alpha) {
    // Left and right are clipped to the canvas width and the bottom to its height; the top is used
    // as given.
    const int64_t left = std::min<int64_t>(rect.left, pixels_.Width());
    const int64_t right = std::min<int64_t>(rect.left + rect.width, pixels_.Width());
    const int64_t bottom = std::min<int64_t>(rect.top + rect.height, pixels_.Height());
    for (int64_t y = rect.top; y < bottom; ++y) {
        uint8_t* row = pixels_.ScanRow(static_cast<int>(y));
        uint8_t* alphaRow = alpha_.ScanRow(static_cast<int32_t>(y));
        for (int64_t x = left; x < right; ++x) {
            PutColour(row + x * 3, colour);
            alphaRow[x] = alpha;
        }
    }
    pixels_.ReleaseRows();
}

void TGifCanvas::Draw(const TGifFrame& frame) {
    const int64_t left = frame.descriptor.left;
    const int64_t top = frame.descriptor.top;
    // On a canvas 100 wide, left 90 with a frame 20 wide gives 10 columns; left 120 gives 0, and
    // nothing is drawn.
    const int64_t columns = std::clamp<int64_t>(pixels_.Width() - left, 0, frame.Width());
    const int64_t rows = std::clamp<int64_t>(pixels_.Height() - top, 0, frame.Height());
    if (columns == 0) return;
    const TIndexPalette palette(frame.table);
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = pixels_.ScanRow(static_cast<int>(top + y)) + left * 3;
        uint8_t* alphaRow = alpha_.ScanRow(static_cast<int32_t>(top + y)) + left;
        // Each row of indexes keeps the full frame width even when only part of it is drawn.
        const size_t offset = static_cast<size_t>(y * frame.Width());
        for (int64_t x = 0; x < columns; ++x) {
            // Transparent pixels keep both the colour and the alpha of what lies beneath.
            if (frame.SeeThrough(offset + x)) continue;
            PutColour(row + x * 3, palette[frame.indexes[offset + x]]);
            alphaRow[x] = 255;
        }
    }
    pixels_.ReleaseRows();
}

}  // namespace velkaro
