/*
 * Decodes the fixed-size GIF records from a bounded reader into the structs of gifblocks.h, taking
 * 16-bit fields little-endian and splitting each packed flag byte into its parts.
 */
#include "formats/gif/gifblocks.h"

#include "formats/gif/gifsubblocks.h"
#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

constexpr int kHeaderSize = 13;
constexpr size_t kControlSize = 4;
constexpr int kDescriptorSize = 9;

TGifTableInfo TableInfo(uint8_t packed) {
    // Bit 7 says a table follows and the low three bits size it: 5 gives 2 << 5 = 64 entries.
    return {(packed & 0x80) != 0, packed & 7};
}

}  // namespace

TGifHeader ReadGifHeader(TBoundedReader& reader) {
    const int64_t available = reader.Remaining();
    const auto bytes = reader.ReadRecord<kHeaderSize>();
    TGifHeader header;
    // Measured before the read, because the read itself consumes what is there.
    header.complete = available >= kHeaderSize;
    header.signature.assign(bytes.begin(), bytes.begin() + 6);
    header.screenWidth = GetLE16(&bytes[6]);
    header.screenHeight = GetLE16(&bytes[8]);
    header.globalTable = TableInfo(bytes[10]);
    header.backgroundIndex = bytes[11];
    header.aspect = bytes[12];
    return header;
}

std::vector<TRGB> ReadGifColourTable(TBoundedReader& reader, int entries) {
    std::vector<uint8_t> bytes(static_cast<size_t>(entries) * 3);
    reader.ReadZeroFilled(bytes);
    std::vector<TRGB> table(static_cast<size_t>(entries));
    for (size_t i = 0; i < table.size(); ++i) {
        // Reversed into the blue, green, red order in which tables are handed out.
        table[i] = TRGB{bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]};
    }
    return table;
}

TGifControl ReadGifControl(TBoundedReader& reader) {
    std::vector<uint8_t> bytes = ReadGifSubBlock(reader);
    // An empty first block was already the terminator, so only a non-empty one leaves further
    // blocks, up to and including the terminator, to pass over.
    if (!bytes.empty()) SkipGifSubBlocks(reader);
    // Padding to four bytes gives zero for every field a short block lacks.
    bytes.resize(kControlSize, 0);
    return {bytes[0], GetLE16(&bytes[1]), bytes[3]};
}

TGifDescriptor ReadGifDescriptor(TBoundedReader& reader) {
    const auto bytes = reader.ReadRecord<kDescriptorSize>();
    TGifDescriptor descriptor;
    descriptor.left = GetLE16(&bytes[0]);
    descriptor.top = GetLE16(&bytes[2]);
    descriptor.width = GetLE16(&bytes[4]);
    descriptor.height = GetLE16(&bytes[6]);
    descriptor.interlaced = (bytes[8] & 0x40) != 0;
    descriptor.localTable = TableInfo(bytes[8]);
    return descriptor;
}

}  // namespace velkaro
