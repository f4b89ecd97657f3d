/*
 * Parses the front of a BMP into a TBmpHeader in file order: the 14-byte file header, the info
 * header, the colour table and the 16-bit masks, all through one TBoundedReader. Without a file
 * header, the signature is set to the BMP one and the file size is taken from the stream. Each
 * step uses fields the one before filled in, so ReadColourTable and ReadMasks must run after
 * ReadInfoHeader.
 */
#include "formats/bmp/bmpheader.h"

#include <algorithm>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {
namespace {

// Every header variant other than the 12-byte one shares the first 64 bytes' layout; a
// shorter header (16 to 39 bytes exist) lacks the fields at its end, which read as zero: no
// compression, no image size, no resolution, and the full colour count of the bit depth.
constexpr int64_t kInfoRecordBytes = 64;

void ReadInfoHeader(TBoundedReader& reader, TBmpHeader& header) {
    const int64_t infoStart = reader.Position();
    header.infoSize = reader.U32LE();
    // The size is only peeked at, so the record below starts at the info header's first byte.
    reader.Seek(infoStart);

    if (header.infoSize == 12) {
        const auto record = reader.ReadRecord<12>();
        header.core = true;
        header.width = GetLE16(record.data() + 4);
        header.height = GetLE16(record.data() + 6);
        header.bitCount = GetLE16(record.data() + 10);
        return;
    }
    // Up to 64 bytes are read, as far as infoSize allows, and the rest is zero. The Seek below
    // skips any bytes past 64, so the colour table is read from its own place.
    const auto record = reader.ReadRecord<kInfoRecordBytes>(header.infoSize);
    if (header.infoSize > kInfoRecordBytes) reader.Seek(infoStart + header.infoSize);
    const uint8_t* p = record.data();
    header.width = static_cast<int32_t>(GetLE32(p + 4));
    // The height is sign-extended from 32 bits so that a negative value marks top-down rows. A
    // height of -2^31 becomes 2^31 in 64 bits, which ReadBmp rejects.
    const int64_t height = static_cast<int32_t>(GetLE32(p + 8));
    header.topDown = height < 0;
    header.height = height < 0 ? -height : height;
    header.bitCount = GetLE16(p + 14);
    header.compression = GetLE32(p + 16);
    header.imageSize = GetLE32(p + 20);
    header.pixelsPerMetreX = static_cast<int32_t>(GetLE32(p + 24));
    header.pixelsPerMetreY = static_cast<int32_t>(GetLE32(p + 28));
    // Headers of 52 bytes and more carry the bit-field masks themselves.
    if (header.compression == bcBitFields && header.infoSize >= 52) {
        header.masks = {GetLE32(p + 40), GetLE32(p + 44), GetLE32(p + 48)};
    }
    const uint32_t coloursUsed = GetLE32(p + 32);
    // A count above 256 falls back to 0, which ReadColourTable turns into the full count for the
    // bit depth, keeping indices inside the 256-entry table.
    header.tableCount = static_cast<int>(coloursUsed > 256 ? 0 : coloursUsed);
}

void ReadColourTable(TBoundedReader& reader, TBmpHeader& header) {
    const int entryBytes = header.core ? 3 : 4;
    // Core headers never give a count, so 8 bits gives 256 entries of 3 bytes and 4 bits gives 16.
    if (header.core) header.tableCount = 0;
    // Depths above 8 keep 0 unless the header named a count; such a table is still read, which
    // moves the reader past it.
    if (header.tableCount == 0 && header.bitCount <= 8) header.tableCount = 1 << header.bitCount;
    const auto raw = reader.ReadRecord<256 * 4>(int64_t{header.tableCount} * entryBytes);
    for (int i = 0; i < header.tableCount; ++i) {
        const uint8_t* entry = raw.data() + i * entryBytes;
        header.table[i] = TRGB{entry[0], entry[1], entry[2]};
    }
}

void ReadMasks(TBoundedReader& reader, TBmpHeader& header) {
    if (header.compression == bcBitFields) {
        if (header.infoSize >= 52) return;  // taken from the header
        const auto raw = reader.ReadRecord<12>();
        header.masks = {GetLE32(raw.data()), GetLE32(raw.data() + 4), GetLE32(raw.data() + 8)};
    } else if (header.compression == bcNone && header.bitCount == 16) {
        // 16-bit files without bit fields are 5-5-5: red in bits 10 to 14, green in 5 to 9, blue
        // in 0 to 4.
        header.masks = {0x7C00, 0x03E0, 0x001F};
    }
}

}  // namespace

TBmpHeader ReadBmpHeader(TStream& stream, bool noFileHeader) {
    TBmpHeader header;
    TBoundedReader reader(stream);
    if (noFileHeader) {
        header.signature = kBmpSignature;
        header.fileSize = static_cast<uint32_t>(std::clamp<int64_t>(stream.Size(), 0, UINT32_MAX));
    } else {
        const auto fileHeader = reader.ReadRecord<14>();
        header.signature = GetLE16(fileHeader.data());
        header.fileSize = GetLE32(fileHeader.data() + 2);
        header.pixelOffset = GetLE32(fileHeader.data() + 10);
        // After a wrong signature nothing more is read, and the remaining fields stay zero.
        if (header.signature != kBmpSignature) return header;
    }
    ReadInfoHeader(reader, header);
    ReadColourTable(reader, header);
    ReadMasks(reader, header);
    return header;
}

}  // namespace velkaro
