// Uncompressed BMP rows.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "formats/bmp/bmpdecode.h"
#include "formats/toolkit/endian.h"
#include "formats/toolkit/iemask.h"
#include "formats/toolkit/indexunpack.h"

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

// The bytes of a file row that were read.
using TSourceRow = std::span<const uint8_t>;

void Decode1(uint8_t* row, TSourceRow source, int64_t width, bool invert) {
    const int64_t bytes = std::min(static_cast<int64_t>(source.size()), (width + 7) / 8);
    for (int64_t i = 0; i < bytes; ++i) row[i] = invert ? ~source[i] : source[i];
}

// 4 and 8 bits: indices through the sink, which stores them or their colours.
void DecodeIndices(uint8_t* row, TSourceRow source, int bitCount, std::vector<uint8_t>& indices,
                   const TRowSink& sink) {
    const int64_t count = UnpackIndices(source, bitCount, indices);
    sink.PutIndices(row, std::span<const uint8_t>(indices.data(), static_cast<size_t>(count)));
}

void Decode16(uint8_t* row, TSourceRow source, int64_t width, const TBmpHeader& header) {
    const auto& masks = header.masks;
    const TMaskShape red = ShapeOf(masks[0]), green = ShapeOf(masks[1]), blue = ShapeOf(masks[2]);
    const int64_t count = std::min(width, static_cast<int64_t>(source.size()) / 2);
    for (int64_t x = 0; x < count; ++x) {
        const uint32_t pixel = GetLE16(source.data() + 2 * x);
        uint8_t* out = row + 3 * x;
        out[0] = Channel(pixel, blue);
        out[1] = Channel(pixel, green);
        out[2] = Channel(pixel, red);
    }
}

void Decode24(uint8_t* row, TSourceRow source, int64_t width) {
    std::memcpy(row, source.data(),
                static_cast<size_t>(std::min(static_cast<int64_t>(source.size()), width * 3)));
}

void Decode32(uint8_t* row, uint8_t* maskRow, TSourceRow source, int64_t width,
              TBmpAlphaSeen& seen) {
    const int64_t count = std::min(width, static_cast<int64_t>(source.size()) / 4);
    for (int64_t x = 0; x < count; ++x) {
        const uint8_t* in = source.data() + 4 * x;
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

void DecodeBmpRows(TBoundedReader& reader, const TBmpHeader& header, TRowSink& sink, TIEMask* mask,
                   TBmpAlphaSeen& seen) {
    const int64_t width = sink.Width();
    const int64_t rowBytes = BmpRowBytes(header.width, header.bitCount);
    // A row never needs more room than the data still hold.
    std::vector<uint8_t> source(static_cast<size_t>(std::min(rowBytes, reader.Remaining())));
    std::vector<uint8_t> indices;
    if (header.bitCount == 4 || header.bitCount == 8) indices.resize(static_cast<size_t>(width));
    const bool invert = header.bitCount == 1 && IsWhiteBlackTable(header);
    // Bytes a row's pixels take, without the padding to whole words that files may lack at
    // their end.
    const int64_t pixelBytes = (width * header.bitCount + 7) / 8;
    for (int64_t k = 0; k < sink.Height(); ++k) {
        if (sink.Progress(k)) break;
        const int64_t got = reader.ReadZeroFilled(source);
        if (got < pixelBytes) sink.EndedEarly(k);
        if (got == 0) break;
        const TSourceRow read(source.data(), static_cast<size_t>(got));
        uint8_t* row = sink.Row(k);
        switch (header.bitCount) {
            case 1:
                Decode1(row, read, width, invert);
                break;
            case 4:
            case 8:
                DecodeIndices(row, read, header.bitCount, indices, sink);
                break;
            case 16:
                Decode16(row, read, width, header);
                break;
            case 24:
                Decode24(row, read, width);
                break;
            case 32: {
                uint8_t* maskRow = mask != nullptr ? mask->ScanRow(sink.ImageRow(k)) : nullptr;
                Decode32(row, maskRow, read, width, seen);
                break;
            }
            default:
                return;
        }
        if (got < rowBytes) break;  // the data end inside this row
    }
}

}  // namespace velkaro
