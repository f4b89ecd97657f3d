// Little-endian TIFF directories built into a growing TIFF block: values that do not fit an
// entry are written at the block's end as they come (at even offsets), the directory itself
// when it is placed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/toolkit/bytewriter.h"

namespace velkaro {

// Numerator and denominator for `value`: the denominator starts at 1,000,000 and shrinks by
// tens while the numerator would not fit in 31 bits; the numerator is rounded half to even.
std::array<uint32_t, 2> ExifRational(double value);

class TIfdBuilder {
  public:
    // `tiff` holds the TIFF structure from its header on: offsets count from its first byte.
    explicit TIfdBuilder(TByteWriter& tiff) : tiff_(tiff) {}

    void Short(uint16_t tag, int64_t value);  // the value's low 16 bits
    void Shorts(uint16_t tag, std::span<const uint16_t> values);
    void Long(uint16_t tag, uint32_t value);
    void Byte(uint16_t tag, uint8_t value);
    void Bytes(uint16_t tag, std::span<const uint8_t> values);
    // Texts of 1..4 characters stand in the entry without their zero, longer ones are stored
    // with it; an empty text gives count 0.
    void Ascii(uint16_t tag, std::string_view text);
    // UTF-16LE characters and a zero character, as BYTE values.
    void WideText(uint16_t tag, std::u16string_view text);
    void Rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
    void Rationals(uint16_t tag, std::span<const double> values);
    // Any type: values of up to 4 bytes stand in the entry, longer ones are written now.
    void Raw(uint16_t tag, uint16_t type, uint32_t count, std::span<const uint8_t> bytes);
    // An entry whose value field is given as is (an offset the caller fills in).
    void Field(uint16_t tag, uint16_t type, uint32_t count, uint32_t field);

    struct TPlaced {
        uint32_t offset;      // where the directory starts
        size_t nextOffsetAt;  // where its next-directory offset (0 for now) lies
    };
    // Writes the directory at an even offset: entry count, entries sorted by tag, next offset 0.
    TPlaced Place();

  private:
    struct TEntry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::array<uint8_t, 4> field;
    };

    TByteWriter& tiff_;
    std::vector<TEntry> entries_;
};

}  // namespace velkaro
