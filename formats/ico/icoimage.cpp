/*
 * Decodes the pixel data of a bitmap icon entry. The colour rows are read into memory as one
 * block, then, for depths that use them, the 1-bit mask rows after them. Each row goes into the
 * sink's buffer and, when a mask is given, into its transparency row. The decoder follows the
 * depth: 1-bit rows are copied as packed bits, 4- and 8-bit indices go through the palette, and
 * 24- and 32-bit pixels are copied. 32-bit pixels take alpha from their fourth byte unless every
 * such byte is 0, in which case the mask rows stand in.
 */
#include "formats/ico/icoimage.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "formats/bmp/bmpheader.h"
#include "formats/toolkit/endian.h"
#include "formats/toolkit/indexunpack.h"

namespace velkaro {
namespace {

// Rows read into memory, and one row of them; empty past the data.
struct TRows {
    std::vector<uint8_t> bytes;
    int64_t rowBytes = 0;

    // When the data end early, bytes holds fewer than rowBytes * count bytes. Row, Complete and
    // WholeRows account for the shortfall.
    TRows(TBoundedReader& reader, int64_t rowBytes, int64_t count)
        : bytes(reader.ReadBytes(rowBytes * count)), rowBytes(rowBytes) {}
    std::span<const uint8_t> Row(int64_t k) const {
        const int64_t begin = k * rowBytes;
        if (begin >= static_cast<int64_t>(bytes.size())) return {};
        // Example: rowBytes 4 and 10 bytes give rows 0 and 1 whole, row 2 of 2 bytes, and row 3
        // empty.
        const int64_t end = std::min<int64_t>(begin + rowBytes, static_cast<int64_t>(bytes.size()));
        return {bytes.data() + begin, static_cast<size_t>(end - begin)};
    }
    bool Complete(int64_t count) const {
        return static_cast<int64_t>(bytes.size()) == rowBytes * count;
    }
    int64_t WholeRows() const {
        // A zero row length counts no rows rather than dividing by zero.
        return rowBytes > 0 ? static_cast<int64_t>(bytes.size()) / rowBytes : 0;
    }
};

// Bits are read most significant first. A pixel past the row's bytes reads as 0, which is opaque
// in a mask.
bool Bit(std::span<const uint8_t> row, int64_t x) {
    const auto byte = static_cast<size_t>(x / 8);
    return byte < row.size() && ((row[byte] >> (7 - x % 8)) & 1) != 0;
}

void SetBit(uint8_t* row, int64_t x, bool value) {
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    // Example: x 10 touches byte 1 with bit 0x20.
    row[x / 8] = static_cast<uint8_t>(value ? row[x / 8] | bit : row[x / 8] & ~bit);
}

// Writes b, g, r in that byte order, the same order that the 24- and 32-bit decoder copies
// straight from the file.
void PutColour(uint8_t* row, int64_t x, TRGB colour) {
    uint8_t* pixel = row + 3 * x;
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
}

// 1 bit: the colour bits as they are (the table is not applied); a transparent pixel's bit is
// inverted against a white background so that it shows white.
void DecodeBits(TRowSink& sink, const TRows& colour, const TRows& mask,
                const TIconPixelsSetup& setup) {
    const bool invert = setup.background == TRGB{255, 255, 255};
    for (int64_t k = 0; k < sink.Height(); ++k) {
        const std::span<const uint8_t> source = colour.Row(k);
        // Stops at the first row the data lack. That row and the ones after it keep their
        // allocated content.
        if (source.empty()) return;
        uint8_t* row = sink.Row(k);
        // Copies at most (width + 7) / 8 bytes, e.g. 3 bytes for 20 pixels, leaving out any extra
        // source bytes.
        std::memcpy(row, source.data(), std::min<size_t>(source.size(), (sink.Width() + 7) / 8));
        // The sink's row k is mapped to its picture row to address the mask.
        uint8_t* maskRow = setup.mask ? setup.mask->ScanRow(sink.ImageRow(k)) : nullptr;
        const std::span<const uint8_t> bits = mask.Row(k);
        for (int64_t x = 0; x < sink.Width(); ++x) {
            if (!Bit(bits, x)) continue;
            if (invert) SetBit(row, x, ((row[x / 8] >> (7 - x % 8)) & 1) == 0);
            if (maskRow) maskRow[x] = 0;
        }
        if (sink.Progress(k + 1)) return;
    }
}

// 4 and 8 bits: table colours, the background for transparent pixels.
void DecodeIndices(TRowSink& sink, const TRows& colour, const TRows& mask,
                   const TIconPixelsSetup& setup) {
    std::vector<uint8_t> indices(static_cast<size_t>(sink.Width()));
    for (int64_t k = 0; k < sink.Height(); ++k) {
        const std::span<const uint8_t> source = colour.Row(k);
        if (source.empty()) return;
        // Only the unpacked count of pixels is written, so a short source row leaves the rest of
        // its row as allocated.
        const int64_t count = UnpackIndices(source, setup.bitCount, indices);
        uint8_t* row = sink.Row(k);
        uint8_t* maskRow = setup.mask ? setup.mask->ScanRow(sink.ImageRow(k)) : nullptr;
        const std::span<const uint8_t> bits = mask.Row(k);
        for (int64_t x = 0; x < count; ++x) {
            const bool transparent = Bit(bits, x);
            PutColour(row, x, transparent ? setup.background : setup.palette[indices[x]]);
            if (transparent && maskRow) maskRow[x] = 0;
        }
        if (sink.Progress(k + 1)) return;
    }
}

void DecodeTrueColour(TRowSink& sink, const TRows& colour, int bytesPerPixel, TIEMask* mask,
                      bool& alphaAllZero) {
    for (int64_t k = 0; k < sink.Height(); ++k) {
        const std::span<const uint8_t> source = colour.Row(k);
        if (source.empty()) return;
        uint8_t* row = sink.Row(k);
        uint8_t* maskRow = mask ? mask->ScanRow(sink.ImageRow(k)) : nullptr;
        const int64_t count =
            std::min(sink.Width(), static_cast<int64_t>(source.size()) / bytesPerPixel);
        for (int64_t x = 0; x < count; ++x) {
            const uint8_t* in = source.data() + x * bytesPerPixel;
            std::memcpy(row + 3 * x, in, 3);
            if (bytesPerPixel == 4) {
                // A single nonzero alpha byte anywhere marks the image as carrying real alpha.
                alphaAllZero = alphaAllZero && in[3] == 0;
                if (maskRow) maskRow[x] = in[3];
            }
        }
        if (sink.Progress(k + 1)) return;
    }
}

// 32-bit images whose alpha bytes are all 0 carry their transparency in the mask rows.
void ApplyMaskRows(TRowSink& sink, const TRows& mask, TIEMask& target) {
    for (int64_t k = 0; k < sink.Height(); ++k) {
        uint8_t* maskRow = target.ScanRow(sink.ImageRow(k));
        const std::span<const uint8_t> bits = mask.Row(k);
        // Mask bit 1 becomes transparent (0), and bit 0 becomes opaque (255).
        for (int64_t x = 0; x < sink.Width(); ++x) maskRow[x] = Bit(bits, x) ? 0 : 255;
    }
}

}  // namespace

TIconImageHeader ReadIconImageHeader(TBoundedReader& reader) {
    const auto bytes = reader.ReadRecord<kIconImageHeaderBytes>();
    TIconImageHeader header;
    header.size = GetLE32(&bytes[0]);
    header.width = static_cast<int32_t>(GetLE32(&bytes[4]));
    header.height = static_cast<int32_t>(GetLE32(&bytes[8]));
    header.bitCount = GetLE16(&bytes[14]);
    header.pixelsPerMetreX = static_cast<int32_t>(GetLE32(&bytes[24]));
    header.pixelsPerMetreY = static_cast<int32_t>(GetLE32(&bytes[28]));
    return header;
}

bool IsIconImageHeaderSize(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool IsDecodableIconDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

void DecodeIconPixels(TBoundedReader& reader, TRowSink& sink, const TIconPixelsSetup& setup) {
    const int64_t height = sink.Height();
    // Missing colour rows are reported once, through EndedEarly, with the number of whole rows
    // that were read.
    const TRows colour(reader, BmpRowBytes(sink.Width(), setup.bitCount), height);
    if (!colour.Complete(height)) sink.EndedEarly(colour.WholeRows());
    // Mask rows have 1 bit per pixel at the same width and lie after all the colour rows.
    const int64_t maskRowBytes = BmpRowBytes(sink.Width(), 1);
    switch (setup.bitCount) {
        case 1:
        case 4:
        case 8: {
            const TRows mask(reader, maskRowBytes, height);
            if (setup.bitCount == 1) {
                DecodeBits(sink, colour, mask, setup);
            } else {
                DecodeIndices(sink, colour, mask, setup);
            }
            break;
        }
        case 24: {
            // 24-bit entries read no mask rows and leave setup.mask untouched.
            bool unused = false;
            DecodeTrueColour(sink, colour, 3, nullptr, unused);
            break;
        }
        case 32: {
            bool alphaAllZero = true;
            DecodeTrueColour(sink, colour, 4, setup.mask, alphaAllZero);
            // Mask rows are read only when every alpha byte was 0 and a mask is wanted. Otherwise
            // the alpha bytes stand.
            if (!alphaAllZero || setup.mask == nullptr) break;
            const TRows mask(reader, maskRowBytes, height);
            if (mask.Complete(height)) {
                ApplyMaskRows(sink, mask, *setup.mask);
            } else {
                // No alpha and no mask: an opaque picture, not an invisible one.
                setup.mask->Fill(255);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace velkaro
