// What the files implementing TIEBitmap share among themselves; users include vazadirer.h.
#pragma once

#include <cstdint>
#include <iterator>

#include "image/platformbitmap.h"
#include "image/vazadirer.h"

namespace velkaro::bitmap_internal {

inline constexpr int kPaletteEntries = 256;

struct TFormatInfo {
    const char* name;
    int bitsPerPixel;
    int channels;
    int platformBits;  // 0: a platform bitmap cannot hold it
};

inline constexpr TFormatInfo kFormats[] = {
    {"ieNone", 0, 0, 0},    {"ie1g", 1, 1, 1},      {"ie8p", 8, 1, 8},      {"ie8g", 8, 1, 8},
    {"ieGray16", 16, 1, 8}, {"ie24RGB", 24, 3, 24}, {"ie32f", 32, 1, 0},    {"ieCMYK", 32, 4, 0},
    {"ieRGB48", 48, 3, 0},  {"ieCIELab", 24, 3, 0}, {"ieRGB32", 32, 4, 32},
};

inline const TFormatInfo& InfoOf(TIEPixelFormat format) {
    return format < std::size(kFormats) ? kFormats[format] : kFormats[ieNone];
}

// Bytes holding a row's pixels, without the alignment padding.
inline int64_t PixelBytes(int width, int bitsPerPixel) {
    return (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
}

// Pixel `x` of a 1-bit row, most significant bit first.
inline bool BitAt(const uint8_t* row, int64_t x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetBitAt(uint8_t* row, int64_t x, bool set) {
    const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
    row[x >> 3] = set ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}

// An alpha channel cannot be a platform bitmap (those are the picture's own), so the
// alpha of a picture in one lives in memory.
inline TIELocation AlphaLocationFor(TIELocation pictureLocation) {
    return pictureLocation == ieTBitmap ? ieMemoryBuffer : pictureLocation;
}

// Gives `bitmap` a new depth and size (its pixels are not kept); shrinking it to 1 × 1
// first keeps the depth change from allocating a full-size block of the old size.
inline bool ReshapePlatformBitmap(TBitmap& bitmap, int bitsPerPixel, int width, int height) {
    return bitmap.SetSize(1, 1) && bitmap.SetBitsPerPixel(bitsPerPixel) &&
           bitmap.SetSize(width, height);
}

}  // namespace velkaro::bitmap_internal
