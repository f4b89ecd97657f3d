/*
 * Keeps one byte per pixel, row after row, beside a flag that says whether every byte is 255.
 * SetPixel and Fill keep the flag up to date; writes through ScanRow leave it stale until
 * RecomputeFull. CopyToAlphaChannel copies the rows into a bitmap's alpha channel and passes the
 * flag on as the channel's opacity.
 */
#include "formats/toolkit/iemask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/vazadirer.h"

namespace velkaro {

bool TIEMask::Allocate(int32_t width, int32_t height) {
    // Freeing first means a failed call leaves the mask empty, not at its old size.
    Free();
    if (width <= 0 || height <= 0) return false;
    try {
        // The sides are widened before multiplying, so 65536 × 65536 asks for 4294967296 bytes
        // instead of wrapping in 32 bits.
        values_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    full_ = true;
    return true;
}

void TIEMask::Free() {
    // Swapping with an empty vector gives the memory back, which clear would not.
    std::vector<uint8_t>().swap(values_);
    width_ = 0;
    height_ = 0;
    full_ = true;
}

uint8_t* TIEMask::ScanRow(int32_t row) {
    if (row < 0 || row >= height_) return nullptr;
    return values_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
}

const uint8_t* TIEMask::ScanRow(int32_t row) const {
    return const_cast<TIEMask*>(this)->ScanRow(row);
}

uint8_t TIEMask::Pixel(int32_t x, int32_t y) const {
    return ScanRow(y)[x];
}

void TIEMask::SetPixel(int32_t x, int32_t y, uint8_t value) {
    ScanRow(y)[x] = value;
    if (value != 255) full_ = false;
}

void TIEMask::Fill(uint8_t value) {
    std::fill(values_.begin(), values_.end(), value);
    full_ = value == 255;
}

void TIEMask::RecomputeFull() {
    full_ = std::all_of(values_.begin(), values_.end(), [](uint8_t v) { return v == 255; });
}

bool TIEMask::CopyToAlphaChannel(TIEBitmap& bitmap) const {
    if (IsEmpty() || bitmap.Width() != width_ || bitmap.Height() != height_) return false;
    TIEBitmap* alpha = bitmap.AlphaChannel();
    if (alpha == nullptr) return false;
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = alpha->ScanRow(y);
        if (row == nullptr) return false;
        std::memcpy(row, ScanRow(y), static_cast<size_t>(width_));
    }
    alpha->ReleaseRows();
    alpha->SetOpaque(full_);
    return true;
}

}  // namespace velkaro
