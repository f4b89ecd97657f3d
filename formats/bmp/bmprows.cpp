// Uncompressed BMP rows.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "formats/bmp/bmppixels.h"
#include "formats/toolkit/iemask.h"

namespace velkaro {
namespace {

// A bit-field mask as its lowest set bit and the run of 1 bits starting there.
struct TMaskShape {
    int low = 0;
    int width = 0;
};

TMaskShape ShapeOf(uint32_t mask) {
    if (mask == 0) return {};
    const int low = std::countr_zero(mask);
    return {low, std::countr_one(mask >> low)};
}

// The channel's bits scaled to 8 bits. For masks packed blue, green, red from bit 0 (5-5-5,
// 5-6-5) this is the usual shift; other masks still land on the right bits.
uint8_t Channel(uint32_t pixel, TMaskShape shape) {
    if (shape.width == 0) return 0;
    const uint32_t bits =
        (pixel >> shape.low) & (shape.width >= 32 ? ~0u : (1u << shape.width) - 1);
    return static_cast<uint8_t>(shape.width >= 8 ? bits >> (shape.width - 8)
                                                 : bits << (8 - shape.width));
}

bool IsWhiteBlackTable(const TBmpHeader& header) {
    return header.tableCount == 2 && header.table[0] == TRGB{255, 255, 255} &&
           header.table[1] == TRGB{0, 0, 0};
}

void Decode1(uint8_t* row, const uint8_t* source, int64_t got, const TBmpPixels& pixels,
             bool invert) {
    const int64_t bytes = std::min(got, (pixels.Width() + 7) / 8);
    for (int64_t i = 0; i < bytes; ++i) row[i] = invert ? ~source[i] : source[i];
}

void Decode4(uint8_t* row, const uint8_t* source, int64_t got, const TBmpPixels& pixels) {
    const int64_t count = std::min(pixels.Width(), got * 2);
    for (int64_t x = 0; x < count; ++x) {
        const uint8_t byte = source[x / 2];
        pixels.PutIndex(row, x, (x & 1) == 0 ? byte >> 4 : byte & 0x0F);
    }
}

void Decode8(uint8_t* row, const uint8_t* source, int64_t got, const TBmpPixels& pixels) {
    const int64_t count = std::min(pixels.Width(), got);
    for (int64_t x = 0; x < count; ++x) pixels.PutIndex(row, x, source[x]);
}

void Decode16(uint8_t* row, const uint8_t* source, int64_t got, const TBmpPixels& pixels) {
    const auto& masks = pixels.Header().masks;
    const TMaskShape red = ShapeOf(masks[0]), green = ShapeOf(masks[1]), blue = ShapeOf(masks[2]);
    const int64_t count = std::min(pixels.Width(), got / 2);
    for (int64_t x = 0; x < count; ++x) {
        const uint32_t pixel = source[2 * x] | (source[2 * x + 1] << 8);
        uint8_t* out = row + 3 * x;
        out[0] = Channel(pixel, blue);
        out[1] = Channel(pixel, green);
        out[2] = Channel(pixel, red);
    }
}

void Decode24(uint8_t* row, const uint8_t* source, int64_t got, const TBmpPixels& pixels) {
    std::memcpy(row, source, static_cast<size_t>(std::min(got, pixels.Width() * 3)));
}

void Decode32(uint8_t* row, uint8_t* maskRow, const uint8_t* source, int64_t got,
              const TBmpPixels& pixels, TBmpAlphaSeen& seen) {
    const int64_t count = std::min(pixels.Width(), got / 4);
    for (int64_t x = 0; x < count; ++x) {
        const uint8_t* in = source + 4 * x;
        uint8_t* out = row + 3 * x;
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (maskRow != nullptr) {
            maskRow[x] = in[3];
            seen.allZero = seen.allZero && in[3] == 0;
            seen.all255 = seen.all255 && in[3] == 255;
        }
    }
}

}  // namespace

void DecodeBmpRows(TStream& stream, TBmpPixels& pixels, TIEMask* mask, TBmpAlphaSeen& seen) {
    const TBmpHeader& header = pixels.Header();
    const int64_t rowBytes = BmpRowBytes(header.width, header.bitCount);
    std::vector<uint8_t> source(static_cast<size_t>(rowBytes));
    const bool invert = header.bitCount == 1 && IsWhiteBlackTable(header);
    for (int64_t k = 0; k < header.height; ++k) {
        if (pixels.Progress(k)) break;
        const int64_t got = std::max<int64_t>(0, stream.Read(source.data(), rowBytes));
        if (got == 0) break;
        uint8_t* row = pixels.FileRow(k);
        switch (header.bitCount) {
            case 1:
                Decode1(row, source.data(), got, pixels, invert);
                break;
            case 4:
                Decode4(row, source.data(), got, pixels);
                break;
            case 8:
                Decode8(row, source.data(), got, pixels);
                break;
            case 16:
                Decode16(row, source.data(), got, pixels);
                break;
            case 24:
                Decode24(row, source.data(), got, pixels);
                break;
            case 32: {
                uint8_t* maskRow = mask != nullptr ? mask->ScanRow(pixels.ImageRow(k)) : nullptr;
                Decode32(row, maskRow, source.data(), got, pixels, seen);
                break;
            }
            default:
                return;
        }
        if (got < rowBytes) break;  // the data ends inside this row
    }
}

}  // namespace velkaro
