// Rows: fresh content, file row copies and their write-back, row copying between locations.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;
using testing::HasPattern;
using testing::IsZero;
using testing::LocationTest;
using testing::PatternByte;
using testing::WritePattern;

// ---------------------------------------------------------------- rows

TEST_P(LocationTest, FreshRowsAreZeroAndKeepWhatIsWritten) {
    for (TIEPixelFormat format : {ie1g, ie8g, ie24RGB, ieRGB32}) {
        SCOPED_TRACE(int(format));
        auto bitmap = BufferIn(GetParam());
        ASSERT_TRUE(bitmap->Allocate(37, 23, format));
        EXPECT_EQ(bitmap->Location(), GetParam());
        EXPECT_TRUE(IsZero(*bitmap));
        WritePattern(*bitmap);
        EXPECT_TRUE(HasPattern(*bitmap));
        // Rows are distinct: row 0 is the top one everywhere.
        EXPECT_EQ(bitmap->ScanRow(0)[0], PatternByte(0, 0));
        EXPECT_EQ(bitmap->ScanRow(22)[0], PatternByte(22, 0));
    }
}

// ---------------------------------------------------------------- file rows

TEST_F(BufferTest, FileRowsFromScanRowAreWrittenBackAndKeptRowsStayValid) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(16, 8, ie8g));
    ASSERT_EQ(bitmap.Location(), ieTempFile);

    // ScanRow hands out one copy at a time; asking for another row writes it back.
    bitmap.ScanRow(0)[0] = 11;
    bitmap.ScanRow(1)[0] = 22;
    EXPECT_EQ(bitmap.ScanRow(0)[0], 11);
    EXPECT_EQ(bitmap.ScanRow(1)[0], 22);

    // Kept rows stay valid together, also across ScanRow calls, until ReleaseRows.
    uint8_t* first = bitmap.ScanRowKeep(2);
    uint8_t* second = bitmap.ScanRowKeep(3);
    ASSERT_NE(first, second);
    bitmap.ScanRow(5)[0] = 55;
    first[0] = 33;
    second[0] = 44;
    EXPECT_EQ(bitmap.ScanRowKeep(2), first);
    EXPECT_EQ(bitmap.ScanRow(2), first) << "one copy per row";
    bitmap.ReleaseRows();
    EXPECT_EQ(bitmap.ScanRow(2)[0], 33);
    EXPECT_EQ(bitmap.ScanRow(3)[0], 44);
    EXPECT_EQ(bitmap.ScanRow(5)[0], 55);
}

TEST_F(BufferTest, AccessBitsSkipReadingAndWritingFileRows) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(4, 2, ie8g));
    bitmap.ScanRow(0)[0] = 9;
    bitmap.ReleaseRows();

    bitmap.Access = ieAccessRead;
    bitmap.ScanRow(0)[0] = 10;  // never written back
    bitmap.ReleaseRows();
    bitmap.Access = ieAccessRead | ieAccessWrite;
    EXPECT_EQ(bitmap.ScanRow(0)[0], 9);
    bitmap.ReleaseRows();

    bitmap.Access = ieAccessWrite;
    uint8_t* row = bitmap.ScanRow(1);
    std::fill(row, row + 4, 7);  // a write-only row is not read first; all of it is written
    bitmap.ReleaseRows();
    bitmap.Access = ieAccessRead | ieAccessWrite;
    EXPECT_EQ(bitmap.ScanRow(1)[3], 7);
    EXPECT_EQ(bitmap.ScanRow(0)[0], 9);
}

// ---------------------------------------------------------------- copying rows

TEST_F(BufferTest, AssignBetweenFilesIncludesRowsStillHandedOut) {
    TIEBitmap source;
    source.SetStorageThreshold(0);
    ASSERT_TRUE(source.Allocate(700, 900, ie24RGB));  // > 1 MiB: several copy chunks
    WritePattern(source);
    source.ScanRow(899)[0] = 77;  // still only in the row copy
    uint8_t* kept = source.ScanRowKeep(450);
    kept[1] = 66;

    TIEBitmap copy;
    copy.SetStorageThreshold(0);
    copy.Assign(source);
    ASSERT_EQ(copy.Location(), ieTempFile);
    EXPECT_EQ(copy.ScanRow(899)[0], 77);
    EXPECT_EQ(copy.ScanRow(450)[1], 66);
    EXPECT_EQ(copy.ScanRow(0)[5], PatternByte(0, 5));
    EXPECT_EQ(copy.ScanRow(898)[2099], PatternByte(898, 2099));
    EXPECT_EQ(kept, source.ScanRowKeep(450)) << "the source's kept rows stay handed out";
}

// Rows from memory go to a file in gathered writes of many rows each: every row must land
// at its own place, also past the first write.
TEST_F(BufferTest, TallPictureCopiedIntoAFileKeepsEveryRowInPlace) {
    constexpr int kRows = 2600;
    for (TIELocation from : {ieMemoryBuffer, ieTBitmap}) {
        SCOPED_TRACE(int(from));
        auto source = BufferIn(from);
        ASSERT_TRUE(source->Allocate(3, kRows, ie24RGB));
        for (int r = 0; r < kRows; ++r) {
            uint8_t* row = source->ScanRow(r);
            row[0] = static_cast<uint8_t>(r);
            row[1] = static_cast<uint8_t>(r >> 8);
            row[8] = 0xA5;
        }
        auto copy = BufferIn(ieTempFile);
        copy->Assign(*source);
        ASSERT_EQ(copy->Location(), ieTempFile);
        for (int r = 0; r < kRows; ++r) {
            const uint8_t* row = copy->ScanRow(r);
            ASSERT_EQ(row[0] | row[1] << 8, r) << "row " << r;
            ASSERT_EQ(row[8], 0xA5) << "row " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLocations, LocationTest,
                         ::testing::Values(ieMemoryBuffer, ieTempFile, ieTBitmap),
                         testing::PrintedName());

}  // namespace
}  // namespace velkaro
