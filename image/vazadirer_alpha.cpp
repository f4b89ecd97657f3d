// The alpha channel (an ie8g buffer of the picture's size, 255 opaque) and the Opaque flag.
#include <algorithm>
#include <vector>

#include "image/vazadirer.h"
#include "image/vazadirer_internal.h"

namespace velkaro {

using bitmap_internal::AlphaLocationFor;
using bitmap_internal::PixelBytes;

// The alpha buffer takes the picture's threshold and allocator; a picture kept in a platform
// bitmap gets a memory alpha buffer.
std::unique_ptr<TIEBitmap> TIEBitmap::NewAlphaBuffer() const {
    auto alpha = std::make_unique<TIEBitmap>();
    alpha->isAlphaBuffer_ = true;
    alpha->storageThreshold_ = storageThreshold_;
    alpha->allocatorKind_ = allocatorKind_;
    alpha->content_.location = AlphaLocationFor(content_.location);
    return alpha;
}

// The channel is made on first use, filled with 255 and marked opaque; alpha buffers and empty
// pictures get none, and a failed allocation returns null and stores nothing.
TIEBitmap* TIEBitmap::AlphaChannel() {
    if (isAlphaBuffer_ || IsEmpty()) return nullptr;
    SyncPlatformGeometry();
    if (!content_.alpha) {
        auto alpha = NewAlphaBuffer();
        if (!alpha->Allocate(Width(), Height(), ie8g)) return nullptr;
        const uint8_t opaque = 255;
        alpha->FillRowsWith(&opaque, 1);
        alpha->content_.opaque = true;
        content_.alpha = std::move(alpha);
    }
    return content_.alpha.get();
}

uint8_t TIEBitmap::Alpha(int x, int y) const {
    // Without a channel, every pixel reads as fully opaque.
    return content_.alpha ? content_.alpha->Pixels_ie8(x, y) : 255;
}

void TIEBitmap::SetAlpha(int x, int y, uint8_t value) {
    TIEBitmap* alpha = AlphaChannel();
    if (!alpha) return;
    alpha->SetPixels_ie8(x, y, value);
    // The picture's own opaque flag is cleared, besides the alpha buffer's.
    if (value != 255) content_.opaque = false;
}

// The incoming buffer is marked as alpha and loses any alpha of its own, so channels never nest.
void TIEBitmap::ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> alpha) {
    if (isAlphaBuffer_) return;
    if (alpha) {
        alpha->isAlphaBuffer_ = true;
        alpha->content_.alpha.reset();
    }
    content_.alpha = std::move(alpha);
}

std::unique_ptr<TIEBitmap> TIEBitmap::DetachAlphaChannel() {
    return std::move(content_.alpha);
}

void TIEBitmap::FreeAlphaChannel() {
    content_.alpha.reset();
}

void TIEBitmap::DropAlphaChannel(bool merge, TColor background) {
    if (isAlphaBuffer_ || !content_.alpha) return;
    if (merge && PixelFormat() == ie24RGB) {
        const TRGB back = ColorToRGB(background);
        // The bytes are in b, g, r order, matching the pixel bytes walked below.
        const int base[3] = {back.b, back.g, back.r};
        TIEBitmap& alpha = *content_.alpha;
        std::vector<uint8_t> alphaRow(static_cast<size_t>(alpha.RowSize()));
        const int width = std::min(Width(), alpha.Width());
        for (int r = 0; r < std::min(Height(), alpha.Height()); ++r) {
            alpha.ReadRowTo(r, alphaRow.data());
            uint8_t* pixel = ScanRow(r);
            for (int x = 0; x < width; ++x) {
                const int a = alphaRow[x];
                for (int ch = 0; ch < 3; ++ch, ++pixel) {
                    // Arithmetic shift: floor division, also for pixels darker than the
                    // background.
                    *pixel = static_cast<uint8_t>(base[ch] + (((*pixel - base[ch]) * a) >> 8));
                }
            }
        }
        // Rows changed through ScanRow in a temporary file are written back here.
        ReleaseRows();
    }
    content_.alpha.reset();
}

void TIEBitmap::RecomputeOpaque() {
    // Only the pixel bytes count: the zero padding at the end of a row is no pixel.
    const int64_t bytes = PixelBytes(Width(), BitsPerPixel());
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()));
    // An empty picture is never opaque.
    bool opaque = !IsEmpty();
    for (int r = 0; opaque && r < Height(); ++r) {
        ReadRowTo(r, row.data());
        opaque = std::all_of(row.begin(), row.begin() + bytes, [](uint8_t v) { return v == 255; });
    }
    content_.opaque = opaque;
}

}  // namespace velkaro
