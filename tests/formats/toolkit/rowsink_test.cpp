/*
 * Tests TRowSink, which places decoded file rows into a TIEBitmap. It maps file row numbers to
 * buffer rows for bottom-up or top-down order, returning -1 and a null row pointer outside the
 * picture. Indices are written either as indices or as colours looked up in a palette, and writes
 * outside the row or into a bitmap without a byte per pixel are ignored. Progress is reported per
 * row, and the sink stops once the aborting flag is set.
 */
#include "formats/toolkit/rowsink.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkaro {
namespace {

// Three colours, so indices 0 to 2 are valid in the tests below.
const std::vector<TRGB> kColours{TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}};

TEST(RowSink, FileRowsMapToBufferRowsByOrder) {
    TIEBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(2, 3, ie8p));
    TProgressRec progress;
    TRowSink up(bitmap, TRowOrder::BottomUp, progress);
    TRowSink down(bitmap, TRowOrder::TopDown, progress);
    // With a height of 3, bottom-up maps file row r to buffer row 2 - r.
    EXPECT_EQ(up.ImageRow(0), 2);
    EXPECT_EQ(up.ImageRow(2), 0);
    EXPECT_EQ(down.ImageRow(0), 0);
    EXPECT_EQ(down.ImageRow(2), 2);
    // A negative row, a row equal to the height, and a row far beyond 32 bits all count as
    // outside.
    for (int64_t outside : {int64_t{-1}, int64_t{3}, int64_t{1} << 40}) {
        EXPECT_EQ(up.ImageRow(outside), -1);
        EXPECT_EQ(up.Row(outside), nullptr);
    }
    // Writing file row 0 bottom-up lands in the last buffer row.
    up.PutIndex(up.Row(0), 1, 2);
    // Pixel x = 1 of buffer row 2 now holds index 2.
    EXPECT_EQ(bitmap.Pixels_ie8(1, 2), 2);
}

TEST(RowSink, IndicesStoredAsIndicesOrAsColours) {
    const std::vector<uint8_t> indices{2, 0, 1, 1};  // one more than the width
    TProgressRec progress;
    TIEBitmap indexed, coloured;
    ASSERT_TRUE(indexed.Allocate(3, 1, ie8p));
    ASSERT_TRUE(coloured.Allocate(3, 1, ie24RGB));
    // The same palette is used with two pixel formats: the 8-bit paletted bitmap keeps the
    // indices, while the 24-bit one receives the looked-up kColours entries.
    TRowSink toIndices(indexed, TRowOrder::TopDown, progress, TIndexPalette(kColours));
    TRowSink toColours(coloured, TRowOrder::TopDown, progress, TIndexPalette(kColours));
    // Only the first three indices have pixels, so the fourth is dropped.
    toIndices.PutIndices(toIndices.Row(0), indices);
    toColours.PutIndices(toColours.Row(0), indices);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(indexed.Pixels_ie8(x, 0), indices[x]);
        EXPECT_EQ(coloured.Pixels_ie24RGB(x, 0), kColours[indices[x]]);
    }
    // Pixels outside the row, and rows outside the picture, are ignored.
    toColours.PutIndex(toColours.Row(0), 3, 0);
    toColours.PutIndex(toColours.Row(0), -1, 0);
    toColours.PutIndex(toColours.Row(1), 0, 0);
    toColours.PutIndices(toColours.Row(-1), indices);
    // All four writes above fall outside, so pixel 2 still holds kColours[indices[2]] from the row
    // written earlier.
    EXPECT_EQ(coloured.Pixels_ie24RGB(2, 0), kColours[1]);
}

// A 1-bit buffer has no byte per pixel: index writes must not land in it.
TEST(RowSink, BufferWithoutIndexPixelsIsLeftAlone) {
    TIEBitmap bitmap;
    // This check relies on the new bitmap's bits starting false and staying so.
    ASSERT_TRUE(bitmap.Allocate(16, 1, ie1g));
    TProgressRec progress;
    TRowSink sink(bitmap, TRowOrder::TopDown, progress, TIndexPalette(kColours));
    const std::vector<uint8_t> indices(16, 1);
    sink.PutIndices(sink.Row(0), indices);
    sink.PutIndex(sink.Row(0), 15, 1);
    for (int x = 0; x < 16; ++x) EXPECT_FALSE(bitmap.Pixels_ie1g(x, 0)) << x;
}

TEST(RowSink, ReportsPercentagesAndStopsWhenAborting) {
    TIEBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(1, 4, ie24RGB));
    bool aborting = false;
    std::vector<int32_t> reported;
    TProgressRec progress;
    progress.Aborting = &aborting;
    progress.fOnProgress = [&](void*, int32_t percent) {
        reported.push_back(percent);
        if (percent >= 50) aborting = true;  // the user cancels half way
    };
    TRowSink sink(bitmap, TRowOrder::BottomUp, progress);
    // Each of the 4 rows adds 100 / 4 = 25 percent.
    EXPECT_DOUBLE_EQ(progress.per1, 25.0);
    int64_t rows = 0;
    while (rows < sink.Height() && !sink.Progress(rows)) ++rows;
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 25, 50}));
}

}  // namespace
}  // namespace velkaro
