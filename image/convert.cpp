/*
 * Converts every pixel of one TIEBitmap into another's pixel format. ConvertPixels clips to the
 * smaller width and height, sets read and write row access through AccessScope, and calls
 * ConvertRows. ConvertRows picks one of five paths: a plain row copy, a bilevel pass, a direct
 * kernel from DirectRowKernel, a palette quantizing pass, or a detour through the B,G,R rows that
 * TBgrRowReader hands out. The threshold bilevel pass and the quantizing pass read the source
 * twice, once for statistics and once to write, so the reader must give back any row on demand.
 * After the rows, the source's alpha channel moves to the destination.
 */
#include "image/convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "image/convert_rows.h"
#include "image/quantizer.h"

namespace velkaro {

namespace {

// Hands out every row of a buffer as B,G,R pixels, whatever its format. A row stays valid
// until the next call (an ie24RGB source is handed out in place, unconverted).
class TBgrRowReader {
  public:
    explicit TBgrRowReader(TIEBitmap& source);
    const uint8_t* Row(int y);

  private:
    TIEBitmap& source_;
    TIEPixelFormat format_;
    // Kernel from the source format to ie24RGB. It stays null for ie24RGB and ie8p sources, which
    // Row handles itself.
    TRowKernel toBgr_ = nullptr;
    // Copy of an ie8p source's palette. Indexes beyond its PaletteLength stay black, so any byte
    // value can be looked up.
    std::array<TRGB, 256> palette_{};
    // Width * 3 bytes, reused for every converted row, so a returned row is overwritten by the
    // next call. Left empty for ie24RGB sources.
    std::vector<uint8_t> scratch_;
};

TBgrRowReader::TBgrRowReader(TIEBitmap& source) : source_(source), format_(source.PixelFormat()) {
    if (format_ == ie24RGB) return;
    scratch_.resize(static_cast<size_t>(source.Width()) * 3);
    if (format_ == ie8p) {
        // An 8-bit index cannot reach past entry 255, so at most 256 entries are copied.
        const int entries = std::min(source.PaletteLength(), 256);
        for (int i = 0; i < entries; ++i) palette_[i] = source.GetPaletteColor(i);
    } else {
        toBgr_ = DirectRowKernel(format_, ie24RGB);
    }
}

const uint8_t* TBgrRowReader::Row(int y) {
    const uint8_t* row = source_.ScanRow(y);
    if (format_ == ie24RGB) return row;
    const int32_t width = source_.Width();
    if (format_ == ie8p) {
        uint8_t* out = scratch_.data();
        for (int32_t x = 0; x < width; ++x, out += 3) {
            // row[x] is a byte, so the lookup stays inside the 256-entry copy. The palette's r, g,
            // b are written out in B,G,R order.
            const TRGB& c = palette_[row[x]];
            out[0] = c.b;
            out[1] = c.g;
            out[2] = c.r;
        }
    } else if (toBgr_) {
        toBgr_(row, scratch_.data(), width);
    }
    return scratch_.data();
}

// Sets a buffer's row access for the length of a conversion and puts the old value back.
class AccessScope {
  public:
    // The old Access is read before it is overwritten and is put back by the destructor, so it is
    // restored on every exit from the scope, including unwinding.
    AccessScope(TIEBitmap& bitmap, uint8_t access) : bitmap_(bitmap), saved_(bitmap.Access) {
        bitmap_.Access = access;
    }
    ~AccessScope() { bitmap_.Access = saved_; }
    AccessScope(const AccessScope&) = delete;
    AccessScope& operator=(const AccessScope&) = delete;

  private:
    TIEBitmap& bitmap_;
    uint8_t saved_;
};

// The standard 8 x 8 ordered-dither matrix, indexed [x mod 8][y mod 8].
constexpr std::array<std::array<uint8_t, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Packs one bit per pixel, most significant bit first; trailing bits and bytes are zero.
template <typename IsWhite>
void PackBits(uint8_t* row, int rowSize, int32_t width, IsWhite isWhite) {
    // Clearing the whole row first, padding included, lets the loop only set bits. Pixel x lands
    // in byte x >> 3 under mask 0x80 >> (x & 7), so x = 10 sets 0x20 in byte 1.
    std::memset(row, 0, static_cast<size_t>(rowSize));
    for (int32_t x = 0; x < width; ++x)
        if (isWhite(x)) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// Grey8 of the picture's mean colour: channel sums per row divided by the width, the row
// results summed and divided by the height (integer divisions throughout).
uint8_t MeanGreyThreshold(TBgrRowReader& reader, int32_t width, int32_t height) {
    // Guards the divisions below. Grey8(128, 128, 128) is (21 + 71 + 8) * 128 / 100 = 128, mid
    // grey.
    if (width <= 0 || height <= 0) return Grey8(128, 128, 128);
    uint64_t red = 0, green = 0, blue = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = reader.Row(y);
        uint64_t r = 0, g = 0, b = 0;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            b += p[0];
            g += p[1];
            r += p[2];
        }
        // Each row's sum is divided by the width before it is added, so truncation happens once
        // per row: a 2-pixel row with red 255 and 0 adds 127 to red.
        red += r / width;
        green += g / width;
        blue += b / width;
    }
    return Grey8(static_cast<uint8_t>(red / height), static_cast<uint8_t>(green / height),
                 static_cast<uint8_t>(blue / height));
}

void ConvertToBilevel(TIEBitmap& destination, TIEBitmap& source, int32_t width, int32_t height) {
    TBgrRowReader reader(source);
    const int rowSize = destination.RowSize();
    if (source.DitherSetting() == 0) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* p = reader.Row(y);
            PackBits(destination.ScanRow(y), rowSize, width, [&](int32_t x) {
                const uint8_t* c = p + x * 3;
                // Grey >> 2 maps 0..255 onto 0..63, the range of the matrix, and a pixel turns
                // white when its matrix entry is smaller. Grey 128 gives 32, which beats 32 of the
                // 64 entries, so half of a flat mid-grey area is white. Grey 255 gives 63, white
                // in all but one cell of 64. Grey 0 gives no white.
                return kBayer[x & 7][y & 7] < (Grey8(c[2], c[1], c[0]) >> 2);
            });
        }
        return;
    }
    // The threshold depends on the whole picture, so every row is read once for it before the
    // second pass packs the bits.
    const uint8_t threshold = MeanGreyThreshold(reader, width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = reader.Row(y);
        PackBits(destination.ScanRow(y), rowSize, width, [&](int32_t x) {
            const uint8_t* c = p + x * 3;
            return Grey8(c[2], c[1], c[0]) >= threshold;
        });
    }
}

void ConvertColoursToIndexed(TIEBitmap& destination, TIEBitmap& source, int32_t width,
                             int32_t height) {
    TBgrRowReader reader(source);
    // The destination's palette length caps the colours built; TIEQuantizer clamps it to 1..256.
    TIEQuantizer quantizer(destination.PaletteLength());
    // First pass: every row feeds the quantizer's statistics. Build must follow all AddRow calls
    // and precede any MapRow.
    for (int32_t y = 0; y < height; ++y) quantizer.AddRow(reader.Row(y), width);
    quantizer.Build();
    const std::vector<TRGB>& palette = quantizer.Palette();
    for (int i = 0; i < destination.PaletteLength(); ++i)
        destination.SetPaletteColor(i, i < static_cast<int>(palette.size()) ? palette[i] : TRGB{});
    for (int32_t y = 0; y < height; ++y) {
        // Second pass rereads each row, since the reader keeps only the latest one.
        const uint8_t* row = reader.Row(y);
        quantizer.MapRow(row, destination.ScanRow(y), width);
    }
}

// Palette of an ie8p picture made from grey levels: the grey ramp, or black and white for
// a 1-bit source.
void SetGreyPalette(TIEBitmap& destination, TIEPixelFormat from) {
    // Matches Gray1ToIndex, which writes index 0 for a clear bit and 1 for a set bit.
    if (from == ie1g) {
        destination.SetPaletteColor(0, TRGB{0, 0, 0});
        destination.SetPaletteColor(1, TRGB{255, 255, 255});
        return;
    }
    // Index i is grey level i, matching the index kernels that write the 8-bit grey value itself.
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        destination.SetPaletteColor(i, TRGB{v, v, v});
    }
}

void CopyRows(TIEBitmap& destination, TIEBitmap& source, int32_t height) {
    // Copying the smaller row size keeps the memcpy inside both rows even when their padding
    // differs.
    const auto bytes = static_cast<size_t>(std::min(destination.RowSize(), source.RowSize()));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = source.ScanRow(y);
        std::memcpy(destination.ScanRow(y), s, bytes);
    }
    // The palette goes along so that an indexed copy keeps the colours its indexes refer to.
    source.CopyPaletteTo(destination);
}

void ConvertRows(TIEBitmap& destination, TIEBitmap& source, int32_t width, int32_t height) {
    const TIEPixelFormat from = source.PixelFormat();
    const TIEPixelFormat to = destination.PixelFormat();
    // ie1g targets reach the bilevel pass before any kernel lookup. ie8p targets reach the
    // quantizer only when no direct kernel exists, which keeps grey sources on the direct path.
    if (from == to) {
        CopyRows(destination, source, height);
    } else if (to == ie1g) {
        ConvertToBilevel(destination, source, width, height);
    } else if (TRowKernel direct = DirectRowKernel(from, to)) {
        // The direct kernels into ie8p write grey levels (0/1 for ie1g) as indexes, so the palette
        // must be the matching grey one.
        if (to == ie8p) SetGreyPalette(destination, from);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = source.ScanRow(y);
            direct(s, destination.ScanRow(y), width);
        }
    } else if (to == ie8p) {
        ConvertColoursToIndexed(destination, source, width, height);
    } else {
        // Through ie24RGB (also the palette expansion of ie8p sources).
        const TRowKernel fromBgr = DirectRowKernel(ie24RGB, to);
        TBgrRowReader reader(source);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* bgr = reader.Row(y);
            uint8_t* target = destination.ScanRow(y);
            // There is no ie24RGB-to-ie24RGB kernel, so for an ie24RGB target the reader's row is
            // copied as is. This is how ie8p sources get expanded.
            if (fromBgr)
                fromBgr(bgr, target, width);
            else
                std::memcpy(target, bgr, static_cast<size_t>(width) * 3);
        }
    }
}

}  // namespace

void ConvertPixels(TIEBitmap& destination, TIEBitmap& source) {
    // Clipping to the smaller width and height keeps every ScanRow inside both buffers.
    const int32_t width = std::min(destination.Width(), source.Width());
    const int32_t height = std::min(destination.Height(), source.Height());
    // An empty size or an ieNone format skips conversion, but the alpha hand-over below still
    // runs.
    if (width > 0 && height > 0 && source.PixelFormat() != ieNone &&
        destination.PixelFormat() != ieNone) {
        AccessScope reading(source, ieAccessRead);
        AccessScope writing(destination, ieAccessWrite);
        ConvertRows(destination, source, width, height);
        // Rows are released while both AccessScopes are alive. The scopes then restore the old
        // Access values, destination first, then source.
        source.ReleaseRows();
        destination.ReleaseRows();
    }
    if (source.HasAlphaChannel()) destination.ReplaceAlphaChannel(source.DetachAlphaChannel());
}

}  // namespace velkaro
