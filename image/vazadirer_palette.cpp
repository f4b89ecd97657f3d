// The palette: kept by the buffer, or the platform bitmap's own in that location.
#include <algorithm>
#include <vector>

#include "image/vazadirer.h"
#include "image/vazadirer_internal.h"

namespace velkaro {

using bitmap_internal::kPaletteEntries;

std::vector<TRGB> TIEBitmap::PaletteEntries() const {
    const TRGB* data = PaletteData();
    return data ? std::vector<TRGB>(data, data + PaletteLength()) : std::vector<TRGB>{};
}

void TIEBitmap::SetPaletteEntries(const std::vector<TRGB>& entries) {
    if (PlatformViewed()) {
        // The grey ramp of an ie8g platform bitmap is its format; only ie8p takes a palette.
        if (PixelFormat() == ie8p && !entries.empty()) content_.bitmap->SetPalette(entries);
        return;
    }
    content_.palette.assign(entries.begin(),
                            entries.begin() + std::min<size_t>(entries.size(), kPaletteEntries));
}

void TIEBitmap::SetPaletteLength(int count) {
    // A platform bitmap's palette always has one entry per possible index.
    if (PlatformViewed()) return;
    content_.palette.resize(static_cast<size_t>(std::clamp(count, 0, kPaletteEntries)));
}

TRGB* TIEBitmap::PaletteData() {
    return const_cast<TRGB*>(static_cast<const TIEBitmap*>(this)->PaletteData());
}

const TRGB* TIEBitmap::PaletteData() const {
    if (PlatformViewed()) {
        return PixelFormat() == ie8p ? content_.bitmap->Palette().data() : nullptr;
    }
    return content_.palette.empty() ? nullptr : content_.palette.data();
}

int TIEBitmap::PaletteLength() const {
    if (PlatformViewed()) {
        return PixelFormat() == ie8p ? static_cast<int>(content_.bitmap->Palette().size()) : 0;
    }
    return static_cast<int>(content_.palette.size());
}

TRGB TIEBitmap::GetPaletteColor(int index) const {
    if (index < 0 || index >= PaletteLength()) return TRGB{};
    return PaletteData()[index];
}

void TIEBitmap::SetPaletteColor(int index, TRGB color) {
    if (index < 0 || index >= PaletteLength()) return;
    if (PlatformViewed()) {
        content_.bitmap->PaletteData()[index] = color;
        return;
    }
    content_.palette[index] = color;
}

void TIEBitmap::CopyPaletteTo(TIEBitmap& destination) const {
    if (&destination != this) destination.SetPaletteEntries(PaletteEntries());
}

}  // namespace velkaro
