// One image file directory of a TIFF structure: its entries and the readers of their values.
// Every value is read through bounds-checked stream reads; offsets and counts come from the
// file and are never trusted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/streams.h"
#include "formats/toolkit/endian.h"

namespace velkaro {

// Field types of the entries.
enum TTiffType : uint16_t {
    ttByte = 1,
    ttAscii = 2,
    ttShort = 3,
    ttLong = 4,
    ttRational = 5,
    ttSByte = 6,
    ttUndefined = 7,
    ttSShort = 8,
    ttSLong = 9,
    ttSRational = 10,
    ttFloat = 11,
    ttDouble = 12,
    ttIfd = 13,
};

// Bytes of one value of `type`; 0 for an unknown type.
int TiffTypeSize(uint16_t type);

struct TTiffEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::array<uint8_t, 4> field{};  // the value-or-offset bytes as stored
};

class TTiffDirectory {
  public:
    // Offsets of the entries count from `base`, a stream position.
    TTiffDirectory(TStream& stream, int64_t base, TByteOrder order)
        : stream_(stream), base_(base), order_(order) {}

    // Loads the directory at `offset`; false when not even its entry count is there. Entries
    // the stream does not hold whole are left out.
    bool Load(int64_t offset);
    // The stream ended inside the directory: some of its entries are missing.
    bool Cut() const { return cut_; }

    TByteOrder Order() const { return order_; }
    int64_t Base() const { return base_; }
    TStream& Stream() const { return stream_; }
    const std::vector<TTiffEntry>& Entries() const { return entries_; }
    const TTiffEntry* Find(uint16_t tag) const;
    bool Has(uint16_t tag) const { return Find(tag) != nullptr; }

    // The first value of the tag: a SHORT's 16 bits, a BYTE's 8, any other type's whole field.
    int64_t Integer(uint16_t tag, int64_t absent) const;
    // Element i of an integer array (BYTE, SHORT, LONG or IFD values); 0 outside the array or
    // for other types.
    int64_t IntegerAt(uint16_t tag, uint32_t index) const;
    // Up to `limit` elements, fewer when the stream holds fewer.
    std::vector<int64_t> Integers(uint16_t tag, uint32_t limit) const;
    // Numerator over denominator (signed 32-bit each, a zero denominator counts as 1); 0 when
    // absent.
    double Rational(uint16_t tag) const { return RationalAt(tag, 0); }
    double RationalAt(uint16_t tag, uint32_t index) const;
    // Text up to its first zero byte; empty when absent or longer than 0xFFFFF bytes.
    std::string Text(uint16_t tag) const;
    // 16-bit characters in the file's byte order, up to the first zero.
    std::u16string WideText(uint16_t tag) const;
    // The values' bytes as stored (count × type size), as many as the stream holds.
    std::vector<uint8_t> Block(uint16_t tag) const;
    // Where an entry's values live: in its field, or at base + offset.
    std::vector<uint8_t> ValueBytes(const TTiffEntry& entry, int64_t maxBytes) const;

  private:
    // `count` bytes at base + offset, fewer when the stream ends first.
    std::vector<uint8_t> ReadAt(int64_t offset, int64_t count) const;

    TStream& stream_;
    int64_t base_;
    TByteOrder order_;
    std::vector<TTiffEntry> entries_;
    bool cut_ = false;
};

}  // namespace velkaro
