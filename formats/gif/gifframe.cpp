/*
 * Moves one decoded frame's palette indexes into a bitmap of the frame's own size in one of three
 * layouts: bits for a black-and-white table, raw indexes with a copied palette, or expanded 24-bit
 * colour. A transparency mask is built alongside only on request, and dropped when no pixel is
 * transparent.
 */
#include "formats/gif/gifframe.h"

#include <algorithm>
#include <span>

#include "formats/toolkit/indexpalette.h"

namespace velkaro {
namespace {

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kWhite{255, 255, 255};

void PackBilevelRow(std::span<const uint8_t> indexes, uint8_t* row) {
    // The row is cleared over (n+7)/8 bytes, then each index 1 sets its bit, most significant
    // first: 10 pixels take 2 bytes, and pixel 9 is 0x40 of the second.
    std::fill_n(row, (indexes.size() + 7) / 8, 0);
    for (size_t x = 0; x < indexes.size(); ++x) {
        if (indexes[x] == 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
}

void StoreRows(const TGifFrame& frame, TIEPixelFormat format, TIEBitmap& bitmap) {
    const TIndexPalette palette(frame.table);
    const auto width = static_cast<size_t>(frame.Width());
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Row y starts at y times the frame width; the row count comes from the bitmap, which was
        // allocated at the frame's height.
        const std::span<const uint8_t> indexes(frame.indexes.data() + y * width, width);
        uint8_t* row = bitmap.ScanRow(y);
        if (format == ie1g) {
            PackBilevelRow(indexes, row);
        } else if (format == ie8p) {
            std::copy(indexes.begin(), indexes.end(), row);
        } else {
            palette.ExpandRow(indexes, std::span<uint8_t>(row, width * 3));
        }
    }
    bitmap.ReleaseRows();
}

void StoreMask(const TGifFrame& frame, std::unique_ptr<TIEMask>& mask) {
    if (!mask) mask = std::make_unique<TIEMask>();
    if (!mask->Allocate(static_cast<int32_t>(frame.Width()),
                        static_cast<int32_t>(frame.Height()))) {
        // A mask that cannot be allocated is dropped, so the frame reads as having no
        // transparency.
        mask.reset();
        return;
    }
    bool anyTransparent = false;
    const auto width = static_cast<size_t>(frame.Width());
    for (int32_t y = 0; y < mask->Height(); ++y) {
        uint8_t* row = mask->ScanRow(y);
        for (size_t x = 0; x < width; ++x) {
            if (frame.SeeThrough(y * width + x)) {
                row[x] = 0;
                anyTransparent = true;
            }
        }
    }
    if (anyTransparent) {
        mask->RecomputeFull();
    } else {
        // A null mask tells the caller that no pixel is transparent.
        mask.reset();
    }
}

}  // namespace

std::vector<TRGB> GifGreyRamp(int sizeBits) {
    const int entries = 2 << sizeBits;
    std::vector<TRGB> ramp(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // Levels are spread evenly: 4 entries give 0, 85, 170 and 255; 2 entries give black and
        // white.
        const auto level = static_cast<uint8_t>(i * 255 / (entries - 1));
        ramp[static_cast<size_t>(i)] = TRGB{level, level, level};
    }
    return ramp;
}

TIEPixelFormat GifFrameFormat(const std::vector<TRGB>& table, bool native) {
    if (table.size() == 2 && table[0] == kBlack && table[1] == kWhite) return ie1g;
    return native ? ie8p : ie24RGB;
}

bool StoreGifFrame(const TGifFrame& frame, TIEPixelFormat format, TIEBitmap& bitmap,
                   std::unique_ptr<TIEMask>* mask) {
    if (!bitmap.Allocate(static_cast<int>(frame.Width()), static_cast<int>(frame.Height()),
                         format)) {
        return false;
    }
    if (format == ie8p) {
        // ie8p keeps the indexes, so the frame's table becomes the bitmap's palette, one entry per
        // colour.
        bitmap.SetPaletteLength(static_cast<int>(frame.table.size()));
        for (size_t i = 0; i < frame.table.size(); ++i) {
            bitmap.SetPaletteColor(static_cast<int>(i), frame.table[i]);
        }
    }
    StoreRows(frame, format, bitmap);
    // A mask is built only when the caller passed a slot and the frame's control sets the
    // transparency flag.
    if (mask && frame.control.Transparent()) StoreMask(frame, *mask);
    return true;
}

}  // namespace velkaro
