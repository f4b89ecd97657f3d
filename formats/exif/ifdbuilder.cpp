/*
 * Builds TIFF directory entries in memory while writing any value longer than four bytes straight
 * into the shared byte writer, so those values always precede the directory that points to them.
 * Each typed method turns its input into little-endian bytes and ends in Raw or Field. Place then
 * sorts the collected entries by tag and writes the directory, returning where its next-directory
 * offset lies so the caller can patch it.
 */
#include "formats/exif/ifdbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velkaro {
namespace {

enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

// The largest numerator a value may reach before its denominator shrinks.
constexpr double kLargestNumerator = 2'147'483'640.0;

}  // namespace

// 3000 gives 3e9 over 1,000,000, beyond kLargestNumerator, so the denominator drops to 100,000 and
// the result is 300,000,000/100,000. NaN and infinities become 0/1,000,000, and a value too large
// even over 1 is clamped to 2147483647/1. A negative numerator is stored as its two's-complement
// bits.
std::array<uint32_t, 2> ExifRational(double value) {
    if (!std::isfinite(value)) value = 0;
    uint32_t denominator = 1'000'000;
    while (denominator > 1 && std::fabs(denominator * value) > kLargestNumerator) denominator /= 10;
    const double numerator =
        std::clamp(std::nearbyint(denominator * value), -2147483648.0, 2147483647.0);
    return {static_cast<uint32_t>(static_cast<int32_t>(numerator)), denominator};
}

// A short value sits left-aligned in the four-byte field with zeros after it; a longer one is
// appended now and the field gets its offset, little-endian.
void TIfdBuilder::Raw(uint16_t tag, uint16_t type, uint32_t count, std::span<const uint8_t> bytes) {
    TEntry entry{tag, type, count, {}};
    if (bytes.size() <= entry.field.size()) {
        std::copy(bytes.begin(), bytes.end(), entry.field.begin());
    } else {
        tiff_.PadToEven();
        const auto offset = static_cast<uint32_t>(tiff_.Size());
        for (int i = 0; i < 4; ++i)
            entry.field[static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (8 * i));
        tiff_.Append(bytes);
    }
    entries_.push_back(entry);
}

void TIfdBuilder::Field(uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(field), static_cast<uint8_t>(field >> 8),
                              static_cast<uint8_t>(field >> 16), static_cast<uint8_t>(field >> 24)};
    entries_.push_back(TEntry{tag, type, count, {bytes[0], bytes[1], bytes[2], bytes[3]}});
}

void TIfdBuilder::Short(uint16_t tag, int64_t value) {
    const uint16_t low = static_cast<uint16_t>(value);
    Shorts(tag, std::span<const uint16_t>(&low, 1));
}

void TIfdBuilder::Shorts(uint16_t tag, std::span<const uint16_t> values) {
    TByteWriter bytes;
    for (const uint16_t value : values) bytes.LE16(value);
    Raw(tag, kShort, static_cast<uint32_t>(values.size()), bytes.Bytes());
}

void TIfdBuilder::Long(uint16_t tag, uint32_t value) {
    Field(tag, kLong, 1, value);
}

void TIfdBuilder::Byte(uint16_t tag, uint8_t value) {
    Field(tag, kByte, 1, value);
}

void TIfdBuilder::Bytes(uint16_t tag, std::span<const uint8_t> values) {
    Raw(tag, kByte, static_cast<uint32_t>(values.size()), values);
}

void TIfdBuilder::Ascii(uint16_t tag, std::string_view text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // "abcd" is stored as four bytes in the entry, "abcde" as six bytes at the block's end.
    if (bytes.size() > 4) bytes.push_back(0);
    Raw(tag, kAscii, static_cast<uint32_t>(bytes.size()), bytes);
}

void TIfdBuilder::WideText(uint16_t tag, std::u16string_view text) {
    TByteWriter bytes;
    for (const char16_t c : text) bytes.LE16(static_cast<uint16_t>(c));
    bytes.LE16(0);
    Bytes(tag, bytes.Bytes());
}

void TIfdBuilder::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
    TByteWriter bytes;
    bytes.LE32(numerator);
    bytes.LE32(denominator);
    Raw(tag, kRational, 1, bytes.Bytes());
}

void TIfdBuilder::Rationals(uint16_t tag, std::span<const double> values) {
    TByteWriter bytes;
    for (const double value : values) {
        const auto [numerator, denominator] = ExifRational(value);
        bytes.LE32(numerator);
        bytes.LE32(denominator);
    }
    Raw(tag, kRational, static_cast<uint32_t>(values.size()), bytes.Bytes());
}

TIfdBuilder::TPlaced TIfdBuilder::Place() {
    // A stable sort keeps entries with the same tag in the order they were added.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const TEntry& a, const TEntry& b) { return a.tag < b.tag; });
    // The entry count starts at an even offset; nextOffsetAt marks the zero written last, so the
    // caller can later point it to the next directory.
    tiff_.PadToEven();
    TPlaced placed{static_cast<uint32_t>(tiff_.Size()), 0};
    tiff_.LE16(static_cast<uint16_t>(entries_.size()));
    for (const TEntry& entry : entries_) {
        tiff_.LE16(entry.tag);
        tiff_.LE16(entry.type);
        tiff_.LE32(entry.count);
        tiff_.Append(entry.field);
    }
    placed.nextOffsetAt = tiff_.Size();
    tiff_.LE32(0);
    return placed;
}

}  // namespace velkaro
