/*
 * Manages the pixels and palette of TBitmap. Reallocate alone sizes the pixel block. It empties
 * the bitmap first, checks the depth, computes the 4-byte padded stride and refuses sizes beyond
 * physical memory, so SetSize and SetBitsPerPixel leave a 0 x 0 bitmap on failure. ScanLine maps
 * top-down row numbers onto bottom-up storage. The palette helpers fill or check the black-white
 * and grey-ramp palettes of the 1- and 8-bit depths.
 */
#include "image/platformbitmap.h"

#include <algorithm>
#include <limits>

#include "image/storagesettings.h"

namespace velkaro {

bool TBitmap::SetSize(int width, int height) {
    return Reallocate(width, height, bitsPerPixel_);
}

bool TBitmap::SetBitsPerPixel(int bitsPerPixel) {
    const bool changed = bitsPerPixel != bitsPerPixel_;
    const bool done = Reallocate(width_, height_, bitsPerPixel);
    // The palette is reset only when the depth changed and the new pixels were obtained, so the
    // same depth keeps a custom palette.
    if (done && changed) ResetPalette();
    return done;
}

bool TBitmap::Reallocate(int width, int height, int bitsPerPixel) {
    pixels_ = TMemoryBlock{};
    width_ = height_ = stride_ = 0;
    const bool knownDepth =
        bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!knownDepth || width < 0 || height < 0) return false;
    bitsPerPixel_ = bitsPerPixel;
    // Bits per row, rounded up to whole 32-bit words. 10 pixels at 24 bits give (240 + 31) / 32 *
    // 4 = 32 bytes; at 1 bit they give (10 + 31) / 32 * 4 = 4 bytes.
    const int64_t stride = (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const int64_t total = stride * height;
    const int64_t physical = PhysicalMemoryBytes();
    // A non-positive physical size skips the memory check.
    if (stride > std::numeric_limits<int>::max() || (physical > 0 && total > physical)) {
        return false;
    }
    // A zeroed block whose large sizes come as fresh pages: no clearing pass over a picture
    // the decoder is about to overwrite.
    if (total > 0) {
        pixels_ = TMemoryBlock::Allocate(static_cast<uint64_t>(total), iaMixed);
        if (!pixels_) return false;
    }
    // With a zero total no block is allocated, yet a size like 0 x 100 is still recorded.
    width_ = width;
    height_ = height;
    stride_ = static_cast<int>(stride);
    return true;
}

void TBitmap::ResetPalette() {
    palette_.clear();
    if (bitsPerPixel_ == 1) {
        palette_ = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    } else if (bitsPerPixel_ == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<uint8_t>(i);
            palette_.push_back(TRGB{level, level, level});
        }
    }
}

uint8_t* TBitmap::ScanLine(int row) {
    return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(row));
}

const uint8_t* TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= height_) return nullptr;
    // Storage is bottom-up: with height 4, row 0 starts at 3 * stride and row 3 at offset 0.
    return pixels_.Data() + static_cast<int64_t>(stride_) * (height_ - 1 - row);
}

void TBitmap::SetPalette(const std::vector<TRGB>& palette) {
    // Depths above 8 have no palette to set.
    if (bitsPerPixel_ > 8) return;
    const size_t room = size_t{1} << bitsPerPixel_;
    // At most 2^depth entries are copied and the rest padded with black. Ten entries given to an
    // 8-bit bitmap leave 246 black ones.
    palette_.assign(palette.begin(), palette.begin() + std::min(room, palette.size()));
    palette_.resize(room);
}

bool TBitmap::Monochrome() const {
    return bitsPerPixel_ == 1 && palette_.size() == 2 && palette_[0] == TRGB{0, 0, 0} &&
           palette_[1] == TRGB{255, 255, 255};
}

bool TBitmap::HasGreyPalette() const {
    if (bitsPerPixel_ != 8 || palette_.size() != 256) return false;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        if (!(palette_[i] == TRGB{level, level, level})) return false;
    }
    return true;
}

}  // namespace velkaro
