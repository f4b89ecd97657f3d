#include "formats/toolkit/bitreader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace velkaro {
namespace {

// The bits of `data` one by one in reading order, then the code built from `count` of them.
struct TReferenceBits {
    std::vector<int> bits;
    TBitOrder order;

    TReferenceBits(const std::vector<uint8_t>& data, TBitOrder order) : order(order) {
        for (uint8_t byte : data) {
            for (int i = 0; i < 8; ++i) {
                bits.push_back(order == TBitOrder::MsbFirst ? (byte >> (7 - i)) & 1
                                                            : (byte >> i) & 1);
            }
        }
    }
    uint32_t Code(int64_t at, int count) const {
        uint32_t code = 0;
        for (int i = 0; i < count; ++i) {
            const int bit = at + i < static_cast<int64_t>(bits.size()) ? bits[at + i] : 0;
            if (order == TBitOrder::MsbFirst) {
                code = (code << 1) | bit;
            } else {
                code |= static_cast<uint32_t>(bit) << i;
            }
        }
        return code;
    }
};

class BitReaderOrders : public ::testing::TestWithParam<TBitOrder> {};

// Random codes of every width 1..32 at every bit offset, through and past the end, against
// a bit-by-bit reading. The buffer is exactly the data, so a read past it would be caught
// by the sanitizers.
TEST_P(BitReaderOrders, MatchesBitByBitReading) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(61);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    const TReferenceBits reference(data, GetParam());
    TBitReader reader(data, GetParam());
    int64_t at = 0;
    while (at < static_cast<int64_t>(reference.bits.size()) + 40) {
        const int count = 1 + static_cast<int>(random() % 32);
        ASSERT_EQ(reader.Peek(count), reference.Code(at, count)) << at << " " << count;
        ASSERT_EQ(reader.Read(count), reference.Code(at, count)) << at << " " << count;
        at += count;
        ASSERT_EQ(reader.Overrun(), at > static_cast<int64_t>(reference.bits.size()));
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.BitPosition(), static_cast<int64_t>(reference.bits.size()));
}

INSTANTIATE_TEST_SUITE_P(Orders, BitReaderOrders,
                         ::testing::Values(TBitOrder::MsbFirst, TBitOrder::LsbFirst),
                         [](const auto& info) {
                             return info.param == TBitOrder::MsbFirst ? "MsbFirst" : "LsbFirst";
                         });

TEST(BitReader, KnownCodesInBothOrders) {
    const std::vector<uint8_t> data{0b10110010, 0b01011100};
    TBitReader msb(data, TBitOrder::MsbFirst);
    EXPECT_EQ(msb.Read(3), 0b101u);
    EXPECT_EQ(msb.Read(9), 0b100100101u);
    EXPECT_EQ(msb.Read(4), 0b1100u);
    TBitReader lsb(data, TBitOrder::LsbFirst);
    EXPECT_EQ(lsb.Read(3), 0b010u);
    EXPECT_EQ(lsb.Read(9), 0b110010110u);  // bits 3..7 of byte 0 low, bits 0..3 of byte 1 high
    EXPECT_EQ(lsb.Read(4), 0b0101u);
}

TEST(BitReader, SkipAlignAndEnd) {
    const std::vector<uint8_t> data{0xF0, 0x0F, 0xAA};
    TBitReader reader(data, TBitOrder::MsbFirst);
    reader.Skip(3);
    reader.AlignToByte();
    EXPECT_EQ(reader.BitPosition(), 8);
    reader.AlignToByte();  // already aligned: stays
    EXPECT_EQ(reader.Read(8), 0x0Fu);
    EXPECT_EQ(reader.BitsLeft(), 8);
    EXPECT_EQ(reader.Read(0), 0u);  // outside 1..32: nothing read
    EXPECT_EQ(reader.Read(33), 0u);
    EXPECT_EQ(reader.BitsLeft(), 8);
    reader.Skip(20);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(reader.Overrun());
    EXPECT_EQ(reader.Read(5), 0u);
    TBitReader empty({}, TBitOrder::LsbFirst);
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.Read(24), 0u);
    EXPECT_TRUE(empty.Overrun());
}

}  // namespace
}  // namespace velkaro
