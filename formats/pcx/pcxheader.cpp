/*
 * Turns the 128-byte header into TPcxHeader fields and the 768-byte trailing table into 256
 * colours. It also works out, from planes and bits per pixel, which row layout applies and how
 * many decoded bytes one plane line needs. Two-byte fields are read little-endian, and colour
 * triples are reversed into TRGB's blue, green, red order.
 */
#include "formats/pcx/pcxheader.h"

#include "formats/toolkit/endian.h"

namespace velkaro {

TPcxLayout TPcxHeader::Layout() const {
    // Four planes count as bit planes whatever bitsPerPixel says, while three planes are decoded
    // only at 8 bits.
    if (planes == 4) return TPcxLayout::BitPlanes;
    if (planes == 3 && bitsPerPixel == 8) return TPcxLayout::ThreePlane;
    if (planes != 1) return TPcxLayout::Undecoded;
    switch (bitsPerPixel) {
        case 1:
            return TPcxLayout::Bilevel;
        case 4:
            return TPcxLayout::Nibbles;
        case 8:
            return TPcxLayout::Bytes;
        default:
            return TPcxLayout::Undecoded;
    }
}

int64_t TPcxHeader::LineBytesNeeded() const {
    // A negative width is clamped to 0, so the result is never negative.
    const int64_t width = Width() > 0 ? Width() : 0;
    switch (Layout()) {
        case TPcxLayout::Bilevel:
        case TPcxLayout::BitPlanes:
            // Rounded up to whole bytes: for a width of 13, (13 + 7) / 8 gives 2 bytes, and the
            // Nibbles case gives (13 + 1) / 2 = 7.
            return (width + 7) / 8;
        case TPcxLayout::Nibbles:
            return (width + 1) / 2;
        case TPcxLayout::Bytes:
        case TPcxLayout::ThreePlane:
            return width;
        case TPcxLayout::Undecoded:
            break;
    }
    // Undecoded layouts need no line bytes.
    return 0;
}

TPcxHeader ParsePcxHeader(const std::array<uint8_t, kPcxHeaderSize>& bytes) {
    TPcxHeader header;
    const uint8_t* p = bytes.data();
    header.manufacturer = p[0];
    header.version = p[1];
    header.encoding = p[2];
    header.bitsPerPixel = p[3];
    header.xMin = GetLE16(p + 4);
    header.yMin = GetLE16(p + 6);
    header.xMax = GetLE16(p + 8);
    header.yMax = GetLE16(p + 10);
    header.dpiX = GetLE16(p + 12);
    header.dpiY = GetLE16(p + 14);
    // 16 entries of 3 bytes fill offsets 16 to 63, before the plane count at 65.
    for (size_t i = 0; i < header.table.size(); ++i) {
        const uint8_t* rgb = p + 16 + 3 * i;
        header.table[i] = TRGB{rgb[2], rgb[1], rgb[0]};
    }
    header.planes = p[65];
    header.bytesPerLine = GetLE16(p + 66);
    return header;
}

std::array<TRGB, 256> ParsePcxLongTable(std::span<const uint8_t, kPcxTableBytes> bytes) {
    std::array<TRGB, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        const uint8_t* rgb = bytes.data() + 3 * i;
        table[i] = TRGB{rgb[2], rgb[1], rgb[0]};
    }
    return table;
}

}  // namespace velkaro
