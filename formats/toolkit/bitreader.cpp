/*
 * Reads bit codes from a fixed byte span. Peek gathers up to five bytes into a 40-bit window and
 * cuts the code out of it. Read is Peek followed by Skip. Skip stops at the end and flags the
 * overrun.
 */
#include "formats/toolkit/bitreader.h"

#include <algorithm>

namespace velkaro {

uint32_t TBitReader::Peek(int count) const {
    if (count < 1 || count > 32) return 0;
    // Five bytes hold any 32 bits whatever the bit offset (at most 7) in the first one.
    const int64_t first = position_ >> 3;
    const int offset = static_cast<int>(position_ & 7);
    uint64_t window = 0;
    for (int i = 0; i < 5; ++i) {
        const int64_t at = first + i;
        const uint64_t byte = at < static_cast<int64_t>(data_.size()) ? data_[at] : 0;
        // With MsbFirst, byte 0 sits at bits 32..39, so the code's shift is 40 - offset - count.
        // Offset 3 and count 5 give a shift of 32.
        window |= order_ == TBitOrder::MsbFirst ? byte << (32 - 8 * i) : byte << (8 * i);
    }
    const uint64_t mask = (uint64_t{1} << count) - 1;
    if (order_ == TBitOrder::MsbFirst)
        return static_cast<uint32_t>((window >> (40 - offset - count)) & mask);
    return static_cast<uint32_t>((window >> offset) & mask);
}

uint32_t TBitReader::Read(int count) {
    const uint32_t value = Peek(count);
    if (count >= 1 && count <= 32) Skip(count);
    return value;
}

void TBitReader::Skip(int64_t count) {
    if (count <= 0) return;
    // The position never passes the end of the data.
    const int64_t left = std::max<int64_t>(0, BitsLeft());
    if (count > left) overrun_ = true;
    position_ += std::min(count, left);
}

void TBitReader::AlignToByte() {
    // Position 13 skips 3 bits to 16; position 16 skips none.
    Skip((8 - (position_ & 7)) & 7);
}

}  // namespace velkaro
