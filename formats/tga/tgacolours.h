// The Targa working colour table and the conversion of decoded file rows to buffer rows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/tga/tgaheader.h"
#include "image/platformbitmap.h"

namespace velkaro {

struct TTgaColourTable {
    std::array<TRGB, 256> colours{};
    std::array<uint8_t, 256> alpha{};
    bool hasAlpha = false;  // 32-bit map entries were read
};

// 5 bits each of red, green and blue; bit 15 is ignored.
constexpr TRGB TgaColour16(uint16_t v) {
    return TRGB{static_cast<uint8_t>((v & 31) * 8), static_cast<uint8_t>(((v >> 5) & 31) * 8),
                static_cast<uint8_t>(((v >> 10) & 31) * 8)};
}

// The 3-3-2 colour cube, the grey ramp for 8-bit pictures without a map, then the map's
// entries (`map`: the map as stored) from the header's first index on. Entries beyond 255
// have no place in the table and are dropped.
TTgaColourTable MakeTgaColourTable(const TTgaHeader& header, std::span<const uint8_t> map);

// Turns one decoded file row (header.RowUnits() units) into B,G,R pixels (or, for 1 bit,
// the ie1g bytes) and, when `alpha` is not empty, the alpha values of its pixels.
void ConvertTgaRow(const TTgaHeader& header, const TTgaColourTable& table,
                   std::span<const uint8_t> fileRow, std::span<uint8_t> pixels,
                   std::span<uint8_t> alpha);

// Pixel x and pixel width − 1 − x change places, `unitBytes` bytes each.
void MirrorUnits(std::span<uint8_t> row, int64_t unitBytes);
// The same for the first `width` bits of a 1-bit row.
void MirrorBits(std::span<uint8_t> row, int64_t width);

}  // namespace velkaro
