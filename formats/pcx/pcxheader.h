// The 128-byte PCX header and what its fields make of the picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/platformbitmap.h"

namespace velkaro {

inline constexpr int64_t kPcxHeaderSize = 128;
inline constexpr int64_t kPcxTableBytes = 768;  // the 256-colour table at the data's end

// How a row's plane lines become pixels.
enum class TPcxLayout {
    Bilevel,     // 1 bit, 1 plane: bits copied into an ie1g row
    Nibbles,     // 4 bits, 1 plane: header-table indices
    Bytes,       // 8 bits, 1 plane: 256-table indices
    ThreePlane,  // 8 bits, 3 planes: red, green and blue lines
    BitPlanes,   // 4 planes of bits giving 4-bit header-table indices
    Undecoded,   // any other layout: rows stay as allocated
};

struct TPcxHeader {
    uint8_t manufacturer = 0;
    uint8_t version = 0;
    uint8_t encoding = 0;
    uint8_t bitsPerPixel = 0;
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t dpiX = 0, dpiY = 0;
    std::array<TRGB, 16> table{};  // blue, green, red order
    uint8_t planes = 0;
    uint16_t bytesPerLine = 0;

    // Signed and 64-bit: xMax below xMin gives 0 or less.
    int64_t Width() const { return int64_t{xMax} - xMin + 1; }
    int64_t Height() const { return int64_t{yMax} - yMin + 1; }
    bool Valid() const { return manufacturer == 10 && bitsPerPixel <= 8 && encoding <= 1; }
    TPcxLayout Layout() const;
    // Single-plane pictures of more than 4 bits carry the 256-colour table.
    bool HasLongTable() const { return planes == 1 && bitsPerPixel > 4; }
    // Decoded bytes one plane line must hold for Width() pixels.
    int64_t LineBytesNeeded() const;
};

TPcxHeader ParsePcxHeader(const std::array<uint8_t, kPcxHeaderSize>& bytes);

// 256 entries of red, green, blue bytes to blue, green, red order.
std::array<TRGB, 256> ParsePcxLongTable(std::span<const uint8_t, kPcxTableBytes> bytes);

}  // namespace velkaro
