// The headers, colour table and bit-field masks at the start of a BMP.
#pragma once

#include <array>
#include <cstdint>

#include "formats/streams.h"
#include "image/vazadirer.h"

namespace velkaro {

inline constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"

enum TBmpCompression : uint32_t { bcNone = 0, bcRle8 = 1, bcRle4 = 2, bcBitFields = 3 };

struct TBmpHeader {
    // File header (synthesised for data without one).
    uint16_t signature = 0;
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    // Info header.
    uint32_t infoSize = 0;
    bool core = false;  // the 12-byte variant
    int64_t width = 0;
    int64_t height = 0;  // absolute value
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = bcNone;
    uint32_t imageSize = 0;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
    // Colour table, zero beyond `tableCount` so that any 8-bit index stays inside it.
    std::array<TRGB, 256> table{};
    int tableCount = 0;
    // Red, green, blue masks of 16-bit pixels.
    std::array<uint32_t, 3> masks{};
};

// Reads the file header (unless `noFileHeader`), the info header, the colour table and the
// masks from the stream's position; stops after the file header when the signature is
// wrong. Missing bytes read as zero. The stream ends after the last part read.
TBmpHeader ReadBmpHeader(TStream& stream, bool noFileHeader);

// Bytes of one file row: width × bits padded to 4 bytes.
inline int64_t BmpRowBytes(int64_t width, int bitCount) {
    return ((width * bitCount + 31) >> 5) << 2;
}

}  // namespace velkaro
