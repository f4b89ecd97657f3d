/*
 * Tests TRunCursor, which writes byte runs, multi-byte pixel runs and literals into a fixed row.
 * It counts the bytes written and the bytes dropped for lack of room. Each row is followed by
 * eight guard bytes, so any write past the span fails GuardIntact. Restart points the cursor at a
 * new row and clears the dropped count, which lets a caller carry the rest of a run over into the
 * next row.
 */
#include "formats/toolkit/runcursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velkaro {
namespace {

// The guard differs from the zero fill of the row, so unwritten row bytes and guard bytes can be
// told apart.
constexpr uint8_t kGuard = 0xEE;

// A row of `length` bytes followed by guard bytes that no write may touch.
struct TGuardedRow {
    std::vector<uint8_t> bytes;
    size_t length;
    // Row bytes start at 0, and the 8 bytes after length are set to kGuard.
    explicit TGuardedRow(size_t length) : bytes(length + 8, 0), length(length) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.end(), kGuard);
    }
    // The cursor sees only the first length bytes.
    std::span<uint8_t> Row() { return {bytes.data(), length}; }
    std::vector<uint8_t> Written() const { return {bytes.begin(), bytes.begin() + length}; }
    bool GuardIntact() const {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.end(),
                           [](uint8_t b) { return b == kGuard; });
    }
};

TEST(RunCursor, RunsAndLiteralsFillTheRowAndDropTheRest) {
    TGuardedRow row(6);
    TRunCursor cursor(row.Row());
    EXPECT_EQ(cursor.PutRun(7, 2), 2);
    const std::vector<uint8_t> literal{1, 2, 3};
    EXPECT_EQ(cursor.PutLiteral(literal), 3);
    EXPECT_EQ(cursor.Room(), 1);
    EXPECT_FALSE(cursor.Full());
    EXPECT_EQ(cursor.PutRun(9, 5), 1);  // one fits, four are dropped
    EXPECT_TRUE(cursor.Full());
    EXPECT_EQ(cursor.PutLiteral(literal), 0);
    EXPECT_EQ(cursor.PutRun(4, 0), 0);
    EXPECT_EQ(cursor.Written(), 6);
    // 4 bytes come from the cut run and 3 from the literal that found no room; the zero-length run
    // adds nothing.
    EXPECT_EQ(cursor.Dropped(), 4 + 3);
    EXPECT_EQ(row.Written(), (std::vector<uint8_t>{7, 7, 1, 2, 3, 9}));
    EXPECT_TRUE(row.GuardIntact());
}

// Pixels of several bytes repeat whole: a pixel that would straddle the end is dropped.
TEST(RunCursor, UnitRunsWriteWholeUnitsOnly) {
    TGuardedRow row(7);
    TRunCursor cursor(row.Row());
    const std::vector<uint8_t> pixel{1, 2, 3};
    // Seven bytes hold two whole three-byte pixels. The return counts pixels, and the 3 pixels
    // that do not fit (9 bytes) count as dropped, leaving the seventh byte at 0.
    EXPECT_EQ(cursor.PutRun(pixel, 5), 2);
    EXPECT_EQ(cursor.Written(), 6);
    EXPECT_EQ(cursor.Dropped(), 9);
    EXPECT_EQ(row.Written(), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 0}));
    EXPECT_TRUE(row.GuardIntact());
}

TEST(RunCursor, RestartBeginsAnotherRow) {
    TGuardedRow first(2), second(3);
    TRunCursor cursor(first.Row());
    // Two of the four bytes fit, so written is 2.
    const int64_t written = cursor.PutRun(5, 4);
    cursor.Restart(second.Row());
    // The 2 bytes dropped on the first row no longer count.
    EXPECT_EQ(cursor.Dropped(), 0);
    // The remaining 4 - 2 = 2 bytes fill two of three bytes, leaving the last at 0.
    EXPECT_EQ(cursor.PutRun(5, 4 - written), 2);  // the rest of the run carried over
    EXPECT_EQ(first.Written(), (std::vector<uint8_t>{5, 5}));
    EXPECT_EQ(second.Written(), (std::vector<uint8_t>{5, 5, 0}));
    EXPECT_TRUE(first.GuardIntact());
    EXPECT_TRUE(second.GuardIntact());
}

}  // namespace
}  // namespace velkaro
