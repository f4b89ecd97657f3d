/*
 * Tests UnpackIndices, which spreads 1-, 2-, 4- or 8-bit packed indices into one byte per pixel
 * and returns how many it wrote. Each row starts filled with kUntouched, so the expected row shows
 * both the values written and where writing stopped. The expected return value is derived from the
 * number of kUntouched bytes left.
 */
#include "formats/toolkit/indexunpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace velkaro {
namespace {

// Marks index slots that UnpackIndices did not write.
constexpr uint8_t kUntouched = 0xEE;

struct TUnpackCase {
    const char* name;
    int bits;
    std::vector<uint8_t> packed;
    size_t width;
    // Width decides both the size of the index row and how many pixels are asked for.
    std::vector<uint8_t> expected;  // the whole index row afterwards
};

class UnpackIndicesCases : public ::testing::TestWithParam<TUnpackCase> {};

TEST_P(UnpackIndicesCases, UnpacksWhatBothSidesHold) {
    const TUnpackCase& c = GetParam();
    std::vector<uint8_t> indices(c.width, kUntouched);
    const int64_t written = UnpackIndices(c.packed, c.bits, indices);
    EXPECT_EQ(indices, c.expected);
    // This count is only correct because no case expects a real index of 0xEE.
    const auto untouched = std::count(c.expected.begin(), c.expected.end(), kUntouched);
    EXPECT_EQ(written, static_cast<int64_t>(c.width) - untouched);
}

const uint8_t U = kUntouched;
// Indices are taken from the most significant bits first. For example, 4-bit 0x5F, 0x3A gives 5,
// 15, 3 and leaves the last nibble unused. For the width of 10, the 1-bit second byte 0b11000000
// supplies only its top two bits. Depth 3 and empty input write nothing and return 0.
INSTANTIATE_TEST_SUITE_P(
    Depths, UnpackIndicesCases,
    ::testing::Values(
        TUnpackCase{"one bit, width not a multiple of 8",
                    1,
                    {0b10110001, 0b11000000},
                    10,
                    {1, 0, 1, 1, 0, 0, 0, 1, 1, 1}},
        TUnpackCase{"two bits", 2, {0b00011011, 0b11100000}, 6, {0, 1, 2, 3, 3, 2}},
        TUnpackCase{"four bits, odd width", 4, {0x5F, 0x3A}, 3, {5, 15, 3}},
        TUnpackCase{"eight bits are copied", 8, {9, 8, 7}, 3, {9, 8, 7}},
        // The row claims more pixels than the packed bytes hold: nothing is read past them.
        TUnpackCase{"packed row shorter than the width", 4, {0x12}, 4, {1, 2, U, U}},
        TUnpackCase{"no packed bytes", 1, {}, 2, {U, U}},
        TUnpackCase{"unsupported depth", 3, {0xFF}, 2, {U, U}}),
    [](const auto& info) {
        // gtest names allow only letters, digits and underscores, so every other character in the
        // description becomes an underscore.
        std::string name = info.param.name;
        // isalnum must receive a value representable as unsigned char; a negative char would be
        // undefined.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace velkaro
