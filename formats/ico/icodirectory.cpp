/*
 * Decodes one 16-byte little-endian directory entry at an offset computed from its index, and
 * derives a bit depth from a colour count.
 */
#include "formats/ico/icodirectory.h"

#include "formats/toolkit/endian.h"

namespace velkaro {

std::optional<TIconEntry> ReadIconEntry(TBoundedReader& reader, int64_t start, int64_t index) {
    // Example: entry 2 of a directory that starts at 0 lies at 6 + 2 * 16 = 38.
    const int64_t position = start + kIconDirectoryHeaderBytes + index * kIconEntryBytes;
    reader.Seek(position);
    if (reader.Position() != position || reader.Remaining() < kIconEntryBytes) return std::nullopt;
    const auto bytes = reader.ReadRecord<kIconEntryBytes>();
    TIconEntry entry;
    entry.width = bytes[0];
    entry.height = bytes[1];
    entry.colourCount = bytes[2];
    entry.planesOrHotSpotX = GetLE16(&bytes[4]);
    entry.bitCountOrHotSpotY = GetLE16(&bytes[6]);
    entry.dataSize = GetLE32(&bytes[8]);
    entry.dataOffset = GetLE32(&bytes[12]);
    return entry;
}

int BitsForColourCount(int count) {
    int bits = 0;
    while (bits < 31 && (int64_t{1} << bits) < count) ++bits;
    return bits;
}

}  // namespace velkaro
