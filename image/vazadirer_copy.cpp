// Copying pictures: from another buffer or a platform bitmap, into a resized self, and
// rectangles between buffers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/vazadirer.h"
#include "image/vazadirer_internal.h"

namespace velkaro {

using bitmap_internal::BitAt;
using bitmap_internal::InfoOf;
using bitmap_internal::PixelBytes;
using bitmap_internal::ReshapePlatformBitmap;
using bitmap_internal::SetBitAt;

// ---------------------------------------------------------------- assign

void TIEBitmap::Assign(const TIEBitmap& source) {
    // Assigning to self does nothing.
    if (&source == this) return;
    // The next Allocate call reallocates even when the size and format match.
    forceReallocate_ = true;
    const TIEPixelFormat format = source.PixelFormat();
    if (content_.location == ieTBitmap) {
        // An empty source leaves a platform-bitmap picture untouched, its alpha and palette
        // included.
        if (source.IsEmpty()) return;
        // A platform bitmap cannot hold the other formats (16-bit grey would be cut to 8
        // bits row by row, which garbles it); the copy then lives in memory.
        if (InfoOf(format).platformBits == 0 || format == ieGray16) {
            Free();
            content_.location = ieMemoryBuffer;
        }
    }
    if (source.IsEmpty()) {
        Free();
        content_.format = format;
    } else {
        // A platform bitmap's stride sets its row size, so the source's alignment is taken only in
        // the other locations.
        if (content_.location != ieTBitmap) content_.rowAlignment = source.RowAlignment();
        if (!Reallocate(source.Width(), source.Height(), format)) return;
        // Only the shorter row size is copied, since the platform stride and the buffer row size
        // can differ.
        CopyRowsFrom(source, source.Height(), std::min(RowSize(), source.RowSize()));
    }
    // Alpha buffers never carry alpha; for other pictures the source's channel is copied into a
    // new buffer, or the channel is removed.
    if (!isAlphaBuffer_) {
        if (source.content_.alpha) {
            auto alpha = NewAlphaBuffer();
            alpha->Assign(*source.content_.alpha);
            content_.alpha = std::move(alpha);
        } else {
            content_.alpha.reset();
        }
    }
    source.CopyPaletteTo(*this);
    ditherSetting_ = source.ditherSetting_;
    content_.opaque = source.content_.opaque;
}

void TIEBitmap::Assign(const TBitmap& source) {
    forceReallocate_ = true;
    const int bits = source.BitsPerPixel();
    if (content_.location == ieTBitmap) {
        // Inside a platform bitmap, the copy keeps the source's depth and copies whole strides row
        // by row; the alpha channel is dropped.
        TBitmap& bitmap = EnsurePlatformBitmap();
        if (&bitmap == &source) return;
        content_.alpha.reset();
        if (!ReshapePlatformBitmap(bitmap, bits, source.Width(), source.Height())) {
            bitmap.SetSize(0, 0);
            return;
        }
        bitmap.SetPalette(source.Palette());
        for (int r = 0; r < source.Height(); ++r) {
            std::memcpy(bitmap.ScanLine(r), source.ScanLine(r), source.RowStride());
        }
        return;
    }
    TIEPixelFormat format = ie24RGB;
    // Monochrome 1-bit becomes ie1g, other depths up to 8 bits become ie8p, 32 bits becomes
    // ieRGB32, and every other depth becomes ie24RGB.
    if (bits == 1 && source.Monochrome()) {
        format = ie1g;
    } else if (bits <= 8) {
        format = ie8p;
    } else if (bits == 32) {
        format = ieRGB32;
    }
    if (source.Empty()) {
        Free();
        return;
    }
    if (!Reallocate(source.Width(), source.Height(), format)) return;
    // A 1-bit bitmap that is not monochrome is unpacked into one palette index (0 or 1) per byte.
    const bool unpackBits = format == ie8p && bits == 1;
    const int64_t count = std::min<int64_t>(RowSize(), source.RowStride());
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()));
    for (int r = 0; r < source.Height(); ++r) {
        const uint8_t* from = source.ScanLine(r);
        if (unpackBits) {
            for (int x = 0; x < source.Width(); ++x) row[x] = BitAt(from, x);
            WriteRowFrom(r, row.data(), source.Width());
        } else {
            WriteRowFrom(r, from, count);
        }
    }
    if (format == ie8p) SetPaletteEntries(source.Palette());
}

// ---------------------------------------------------------------- size

bool TIEBitmap::SetWidth(int width) {
    return Resize(width, Height());
}

bool TIEBitmap::SetHeight(int height) {
    return Resize(Width(), height);
}

bool TIEBitmap::Resize(int width, int height) {
    // Equal sizes succeed even for an empty picture; otherwise an empty picture or a non-positive
    // size fails.
    if (width == Width() && height == Height()) return true;
    if (IsEmpty() || width <= 0 || height <= 0) return false;
    TIEBitmap holder;
    // The old content waits in holder so that it can be restored if the reallocation fails.
    MoveContentTo(holder);
    if (!Reallocate(width, height, holder.PixelFormat())) {
        RestoreContentFrom(holder);
        return false;
    }
    const int rows = std::min(height, holder.Height());
    // Only the overlap is copied: going from 100 × 50 to 80 × 60 copies 50 rows of 80 pixels'
    // bytes, rounded up to whole bytes for 1-bit rows.
    CopyRowsFrom(holder, rows, PixelBytes(std::min(width, holder.Width()), BitsPerPixel()));
    AdoptSettingsOf(holder);
    if (holder.content_.alpha && !isAlphaBuffer_) {
        content_.alpha = std::move(holder.content_.alpha);
        // The alpha channel is resized to match the picture.
        content_.alpha->Resize(width, height);
    }
    return true;
}

// ---------------------------------------------------------------- rectangles

bool TIEBitmap::CopyRectTo(TIEBitmap& destination, int sourceX, int sourceY, int destX, int destY,
                           int width, int height) {
    if (destination.PixelFormat() != PixelFormat()) return false;
    // Clip against both pictures, moving the other corner along.
    int64_t sx = sourceX, sy = sourceY, dx = destX, dy = destY, w = width, h = height;
    // Example: sourceX −5 with width 20 gives w 15, with dx moved 5 right and sx at 0.
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    w = std::min({w, Width() - sx, destination.Width() - dx});
    h = std::min({h, Height() - sy, destination.Height() - dy});
    // A rectangle that clips away entirely still counts as success.
    if (w <= 0 || h <= 0) return true;

    const int bits = BitsPerPixel();
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()));
    // Overlapping copies within one buffer run in the direction that reads rows first.
    const bool upwards = &destination == this && dy > sy;
    for (int64_t i = 0; i < h; ++i) {
        const int64_t r = upwards ? h - 1 - i : i;
        ReadRowTo(static_cast<int>(sy + r), row.data());
        uint8_t* target = destination.ScanRow(static_cast<int>(dy + r));
        // 1-bit pixels are copied bit by bit, since rectangle edges need not fall on byte
        // boundaries.
        if (bits == 1) {
            for (int64_t x = 0; x < w; ++x) SetBitAt(target, dx + x, BitAt(row.data(), sx + x));
        } else {
            const int bytes = bits / 8;
            std::memmove(target + dx * bytes, row.data() + sx * bytes, w * bytes);
        }
    }
    return true;
}

}  // namespace velkaro
