/*
 * Tests ExpandPackBits, which decodes PackBits data into a row of fixed size and returns how many
 * input bytes it consumed. Each run puts four 0xEE guard bytes after the row, so any write beyond
 * rowSize fails the last check.
 */
#include "formats/toolkit/packbits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkaro {
namespace {

struct PackBitsCase {
    const char* name;
    std::vector<uint8_t> data;
    size_t rowSize;
    std::vector<uint8_t> row;  // the row afterwards, started as 0xEE bytes
    // The number of input bytes that ExpandPackBits must report as consumed, which may stop before
    // the data ends.
    int64_t used;
};

class PackBits : public ::testing::TestWithParam<PackBitsCase> {};

TEST_P(PackBits, ExpandsIntoTheRowAndTellsWhatItUsed) {
    const PackBitsCase& c = GetParam();
    // The function is given only the first rowSize bytes as its span.
    std::vector<uint8_t> row(c.rowSize + 4, 0xEE);  // four guard bytes past the row
    const int64_t used = ExpandPackBits(c.data, std::span(row).first(c.rowSize));
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + c.rowSize), c.row);
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + c.rowSize, row.end()),
              std::vector<uint8_t>(4, 0xEE));
}

// In LiteralAndRun, header 1 copies 7, 8, then 0xFE (-2) repeats 9 three times and fills the row,
// so the trailing 0, 5 is never read. Header 0x81 (-127) asks for 128 copies, but the row takes 3
// and the run still consumes its 2 bytes. A cut literal consumes all its bytes: 1 + 4 = 5. 0x80
// consumes one byte and writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, PackBits,
    ::testing::Values(
        PackBitsCase{"LiteralAndRun", {1, 7, 8, 0xFE, 9, 0, 5}, 5, {7, 8, 9, 9, 9}, 5},
        PackBitsCase{"Minus128IsSkipped", {0x80, 0xFF, 4}, 2, {4, 4}, 3},
        PackBitsCase{"RunCutAtTheRowEnd", {0x81, 3, 0, 1}, 3, {3, 3, 3}, 2},
        PackBitsCase{"LiteralCutAtTheRowEndIsUsedWhole", {3, 1, 2, 3, 4, 0, 5}, 2, {1, 2}, 5},
        PackBitsCase{"DataEndingEarlyLeaveTheRest", {2, 1, 2}, 4, {1, 2, 0xEE, 0xEE}, 3},
        PackBitsCase{"RunWithoutItsValue", {0xFE}, 2, {0xEE, 0xEE}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkaro
