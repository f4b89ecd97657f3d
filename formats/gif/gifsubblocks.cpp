/*
 * Reads GIF data sub-blocks, each a size byte followed by that many bytes. The bytes come back as
 * one block, as all blocks joined, or are skipped. Each reader stops at a zero size byte or when
 * the reader has nothing left.
 */
#include "formats/gif/gifsubblocks.h"

namespace velkaro {
namespace {

// The size byte of the next sub-block; 0 at the end of the stream.
uint8_t NextSize(TBoundedReader& reader) {
    return reader.Remaining() > 0 ? reader.U8() : 0;
}

}  // namespace

std::vector<uint8_t> ReadGifSubBlock(TBoundedReader& reader) {
    const uint8_t size = NextSize(reader);
    return size == 0 ? std::vector<uint8_t>() : reader.ReadBytes(size);
}

std::vector<uint8_t> ReadGifSubBlocks(TBoundedReader& reader) {
    std::vector<uint8_t> data;
    for (uint8_t size = NextSize(reader); size != 0; size = NextSize(reader)) {
        const std::vector<uint8_t> block = reader.ReadBytes(size);
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}

bool SkipGifSubBlocks(TBoundedReader& reader) {
    while (reader.Remaining() > 0) {
        const uint8_t size = reader.U8();
        if (size == 0) return true;
        reader.Skip(size);
    }
    // This is reached only when the stream ran out before a zero size byte.
    return false;
}

}  // namespace velkaro
