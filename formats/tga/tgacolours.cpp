/*
 * Builds the 256-entry colour and alpha table that a Targa picture is read through, and turns each
 * decoded file row into buffer pixels. Helpers mirror rows that are stored right to left.
 * MakeTgaColourTable runs once per picture. ConvertTgaRow then runs on each row with that table
 * before any mirroring, so the mirror helpers see finished B,G,R or 1-bit bytes.
 */
#include "formats/tga/tgacolours.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/toolkit/endian.h"
#include "formats/toolkit/indexunpack.h"

namespace velkaro {

TTgaColourTable MakeTgaColourTable(const TTgaHeader& header, std::span<const uint8_t> map) {
    TTgaColourTable table;
    table.alpha.fill(255);
    for (int i = 0; i < 256; ++i) {
        // The cube is built from the low 2 bits, the middle 3 bits and the top 3 bits of the
        // index: index 0 gives 60,28,28 and index 255 gives 252,252,252.
        table.colours[i] = TRGB{static_cast<uint8_t>((i & 3) * 64 + 60),
                                static_cast<uint8_t>(((i >> 2) & 7) * 32 + 28),
                                static_cast<uint8_t>((i >> 5) * 32 + 28)};
    }
    // Without a map, only 8-bit pictures get a ramp, with index i as grey i.
    if (!header.HasMap()) {
        if (header.depth == 8) {
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<uint8_t>(i);
                table.colours[i] = TRGB{v, v, v};
            }
        }
        return table;
    }
    if (!header.MapEntriesReadable()) return table;
    const int64_t entryBytes = header.MapEntryBytes();
    const int64_t entries = static_cast<int64_t>(map.size()) / entryBytes;
    // With mapFirst 250 and 10 entries, indices 250 to 255 are set and four entries are dropped.
    for (int64_t i = 0; i < entries && header.mapFirst + i < 256; ++i) {
        const uint8_t* e = map.data() + i * entryBytes;
        const int64_t at = header.mapFirst + i;
        if (entryBytes == 2) {
            table.colours[at] = TgaColour16(GetLE16(e));
        } else {
            table.colours[at] = TRGB{e[0], e[1], e[2]};
        }
        // Only 4-byte entries bring alpha, and hasAlpha lets 8-bit rows copy it into the mask.
        if (entryBytes == 4) {
            table.alpha[at] = e[3];
            table.hasAlpha = true;
        }
    }
    return table;
}

void ConvertTgaRow(const TTgaHeader& header, const TTgaColourTable& table,
                   std::span<const uint8_t> fileRow, std::span<uint8_t> pixels,
                   std::span<uint8_t> alpha) {
    const size_t width = header.width;
    const uint8_t* in = fileRow.data();
    uint8_t* out = pixels.data();
    switch (header.depth) {
        case 1:
            std::memcpy(out, in, std::min(fileRow.size(), pixels.size()));
            return;
        case 8:
            for (size_t x = 0; x < width; ++x) {
                const TRGB& c = table.colours[in[x]];
                out[3 * x] = c.b, out[3 * x + 1] = c.g, out[3 * x + 2] = c.r;
                if (!alpha.empty() && table.hasAlpha) alpha[x] = table.alpha[in[x]];
            }
            return;
        case 16:
            for (size_t x = 0; x < width; ++x) {
                const TRGB c = TgaColour16(GetLE16(in + 2 * x));
                out[3 * x] = c.b, out[3 * x + 1] = c.g, out[3 * x + 2] = c.r;
            }
            return;
        case 24:
            std::memcpy(out, in, width * 3);
            return;
        case 32:
            for (size_t x = 0; x < width; ++x) {
                std::memcpy(out + 3 * x, in + 4 * x, 3);
                if (!alpha.empty()) alpha[x] = in[4 * x + 3];
            }
            return;
        default:
            return;
    }
}

void MirrorUnits(std::span<uint8_t> row, int64_t unitBytes) {
    const int64_t units = static_cast<int64_t>(row.size()) / unitBytes;
    // Pairs are swapped from both ends inward: with 4 units, unit 0 swaps with unit 3, then unit 1
    // with unit 2.
    for (int64_t left = 0, right = units - 1; left < right; ++left, --right) {
        std::swap_ranges(row.begin() + left * unitBytes, row.begin() + (left + 1) * unitBytes,
                         row.begin() + right * unitBytes);
    }
}

void MirrorBits(std::span<uint8_t> row, int64_t width) {
    std::vector<uint8_t> bits(static_cast<size_t>(width));
    const int64_t count = UnpackIndices(row, 1, bits);
    std::reverse(bits.begin(), bits.begin() + count);
    for (int64_t x = 0; x < count; ++x) {
        // Bits are written back most significant first, so bits past count, such as padding in the
        // last byte, keep their value.
        const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>(bits[x] ? row[x / 8] | mask : row[x / 8] & ~mask);
    }
}

}  // namespace velkaro
