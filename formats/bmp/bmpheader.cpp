#include "formats/bmp/bmpheader.h"

#include <algorithm>
#include <cstring>

namespace velkaro {
namespace {

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads up to `count` bytes; whatever the stream does not deliver stays zero.
void ReadZeroFilled(TStream& stream, uint8_t* buffer, int64_t count) {
    std::memset(buffer, 0, static_cast<size_t>(count));
    stream.Read(buffer, count);
}

void ReadInfoHeader(TStream& stream, TBmpHeader& header) {
    const int64_t infoStart = stream.Position();
    uint8_t sizeBytes[4];
    ReadZeroFilled(stream, sizeBytes, 4);
    stream.SetPosition(infoStart);
    header.infoSize = U32(sizeBytes);

    if (header.infoSize == 12) {
        uint8_t record[12];
        ReadZeroFilled(stream, record, 12);
        header.core = true;
        header.width = U16(record + 4);
        header.height = U16(record + 6);
        header.bitCount = U16(record + 10);
        return;
    }
    uint8_t record[64];
    ReadZeroFilled(stream, record, std::min<int64_t>(header.infoSize, 64));
    if (header.infoSize > 64) stream.SetPosition(infoStart + header.infoSize);
    header.width = static_cast<int32_t>(U32(record + 4));
    const int64_t height = static_cast<int32_t>(U32(record + 8));
    header.topDown = height < 0;
    header.height = height < 0 ? -height : height;
    header.bitCount = U16(record + 14);
    header.compression = U32(record + 16);
    header.imageSize = U32(record + 20);
    header.pixelsPerMetreX = static_cast<int32_t>(U32(record + 24));
    header.pixelsPerMetreY = static_cast<int32_t>(U32(record + 28));
    // Headers of 52 bytes and more carry the bit-field masks themselves.
    if (header.compression == bcBitFields && header.infoSize >= 52) {
        header.masks = {U32(record + 40), U32(record + 44), U32(record + 48)};
    }
    header.tableCount = static_cast<int>(U32(record + 32) > 256 ? 0 : U32(record + 32));
}

void ReadColourTable(TStream& stream, TBmpHeader& header) {
    const int entryBytes = header.core ? 3 : 4;
    if (header.core) header.tableCount = 0;
    if (header.tableCount == 0 && header.bitCount <= 8) header.tableCount = 1 << header.bitCount;
    uint8_t raw[256 * 4];
    ReadZeroFilled(stream, raw, static_cast<int64_t>(header.tableCount) * entryBytes);
    for (int i = 0; i < header.tableCount; ++i) {
        const uint8_t* entry = raw + i * entryBytes;
        header.table[i] = TRGB{entry[0], entry[1], entry[2]};
    }
}

void ReadMasks(TStream& stream, TBmpHeader& header) {
    if (header.compression == bcBitFields) {
        if (header.infoSize >= 52) return;  // taken from the header
        uint8_t raw[12];
        ReadZeroFilled(stream, raw, 12);
        header.masks = {U32(raw), U32(raw + 4), U32(raw + 8)};
    } else if (header.compression == bcNone && header.bitCount == 16) {
        header.masks = {0x7C00, 0x03E0, 0x001F};
    }
}

}  // namespace

TBmpHeader ReadBmpHeader(TStream& stream, bool noFileHeader) {
    TBmpHeader header;
    if (noFileHeader) {
        header.signature = kBmpSignature;
        header.fileSize = static_cast<uint32_t>(std::clamp<int64_t>(stream.Size(), 0, UINT32_MAX));
    } else {
        uint8_t fileHeader[14];
        ReadZeroFilled(stream, fileHeader, 14);
        header.signature = U16(fileHeader);
        header.fileSize = U32(fileHeader + 2);
        header.pixelOffset = U32(fileHeader + 10);
        if (header.signature != kBmpSignature) return header;
    }
    ReadInfoHeader(stream, header);
    ReadColourTable(stream, header);
    ReadMasks(stream, header);
    return header;
}

}  // namespace velkaro
