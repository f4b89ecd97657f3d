// Reads codes of 1 to 32 bits from a byte buffer, in either bit order, never past its end.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

// MsbFirst: a byte's bit 7 comes first and codes are built high bit first (TIFF LZW, CCITT).
// LsbFirst: bit 0 comes first and codes are built low bit first (GIF LZW).
enum class TBitOrder { MsbFirst, LsbFirst };

class TBitReader {
  public:
    TBitReader(std::span<const uint8_t> data, TBitOrder order) : data_(data), order_(order) {}

    // The next `count` bits (1..32) as a number; bits beyond the end read as 0. Read moves on
    // by `count` bits, Peek does not. Other counts give 0 and move nothing.
    uint32_t Read(int count);
    uint32_t Peek(int count) const;
    // Moves on by `count` bits, at most to the end.
    void Skip(int64_t count);
    // Moves to the start of the next byte unless already at one.
    void AlignToByte();

    int64_t BitPosition() const { return position_; }
    int64_t BitsLeft() const { return static_cast<int64_t>(data_.size()) * 8 - position_; }
    // Every bit has been consumed.
    bool AtEnd() const { return BitsLeft() <= 0; }
    // A Read or Skip wanted bits beyond the end (the missing bits read as 0).
    bool Overrun() const { return overrun_; }

  private:
    std::span<const uint8_t> data_;
    TBitOrder order_;
    int64_t position_ = 0;
    bool overrun_ = false;
};

}  // namespace velkaro
