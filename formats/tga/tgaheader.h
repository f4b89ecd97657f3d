// The 18-byte Targa header.
#pragma once

#include <array>
#include <cstdint>

namespace velkaro {

inline constexpr int64_t kTgaHeaderSize = 18;

struct TTgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;

    // An image type and a pixel depth this reader knows.
    bool Valid() const;
    bool HasMap() const { return mapType == 1; }
    bool RunLength() const { return imageType >= 9; }
    bool TopDown() const { return (descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (descriptor & 0x10) != 0; }
    // Bytes of one packet unit: a pixel, or for 1-bit rows a byte of eight pixels.
    int64_t UnitBytes() const { return depth <= 8 ? 1 : depth / 8; }
    int64_t PixelsPerUnit() const { return depth < 8 ? 8 / depth : 1; }
    // Units of one row in the file.
    int64_t RowUnits() const { return (width + PixelsPerUnit() - 1) / PixelsPerUnit(); }
    // Bytes of one colour-map entry in the file, whatever its size.
    int64_t MapEntryBytes() const { return (mapEntryBits + 7) / 8; }
    // The entry sizes whose colours are read.
    bool MapEntriesReadable() const;
    // Pixels or map entries carry alpha values.
    bool CarriesAlpha() const { return depth == 32 || (HasMap() && mapEntryBits == 32); }
};

TTgaHeader ParseTgaHeader(const std::array<uint8_t, kTgaHeaderSize>& bytes);

}  // namespace velkaro
