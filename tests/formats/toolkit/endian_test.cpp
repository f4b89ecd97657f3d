/*
 * Checks the byte-order readers against two fixed eight-byte patterns. Each case holds the bytes
 * together with the 16-, 32- and 64-bit values expected when reading from the first byte in
 * little- or big-endian order. The one parameterised test reads every width two ways: through the
 * fixed-order Get*LE/BE functions and through the Get16/32/64 functions that take a TByteOrder at
 * run time. Both paths must match the same table.
 */
#include "formats/toolkit/endian.h"

#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <ostream>

#include "support/param_names.h"

namespace velkaro {
namespace {

struct TEndianCase {
    // All reads start at bytes[0]; the 16- and 32-bit values use only the first 2 or 4 bytes.
    std::array<uint8_t, 8> bytes;
    uint16_t le16, be16;
    uint32_t le32, be32;
    uint64_t le64, be64;
};

// Prints a failing case's parameter as one run of hex pairs, for example 0102030405060708 for the
// first case.
void PrintTo(const TEndianCase& c, std::ostream* out) {
    *out << "bytes" << std::hex << std::setfill('0');
    // The int() cast makes the stream print a number instead of a character, and setw is inside
    // the loop because it applies to one output only.
    for (const uint8_t byte : c.bytes) *out << std::setw(2) << int(byte);
}

class EndianReads : public ::testing::TestWithParam<TEndianCase> {};

TEST_P(EndianReads, FixedAndRunTimeOrdersAgree) {
    const TEndianCase& c = GetParam();
    const uint8_t* p = c.bytes.data();
    EXPECT_EQ(GetLE16(p), c.le16);
    EXPECT_EQ(GetBE16(p), c.be16);
    EXPECT_EQ(GetLE32(p), c.le32);
    EXPECT_EQ(GetBE32(p), c.be32);
    EXPECT_EQ(GetLE64(p), c.le64);
    EXPECT_EQ(GetBE64(p), c.be64);
    EXPECT_EQ(Get16(p, TByteOrder::LittleEndian), c.le16);
    EXPECT_EQ(Get16(p, TByteOrder::BigEndian), c.be16);
    EXPECT_EQ(Get32(p, TByteOrder::LittleEndian), c.le32);
    EXPECT_EQ(Get32(p, TByteOrder::BigEndian), c.be32);
    EXPECT_EQ(Get64(p, TByteOrder::LittleEndian), c.le64);
    EXPECT_EQ(Get64(p, TByteOrder::BigEndian), c.be64);
}

// In the first case the little-endian 16-bit value takes byte 0 as the low byte, so {1, 2} reads
// as 0x0201 and big-endian reads it as 0x0102.
INSTANTIATE_TEST_SUITE_P(
    Patterns, EndianReads,
    ::testing::Values(
        TEndianCase{{1, 2, 3, 4, 5, 6, 7, 8},
                    0x0201,
                    0x0102,
                    0x04030201,
                    0x01020304,
                    0x0807060504030201,
                    0x0102030405060708},
        // High bits set in every byte: no sign extension may leak into the upper bits.
        TEndianCase{{0xFF, 0x80, 0xFE, 0x81, 0x90, 0xA0, 0xB0, 0xC0},
                    0x80FF,
                    0xFF80,
                    0x81FE80FF,
                    0xFF80FE81,
                    0xC0B0A09081FE80FF,
                    0xFF80FE8190A0B0C0}),
    testing::PrintedName());

}  // namespace
}  // namespace velkaro
