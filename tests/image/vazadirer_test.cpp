// Buffer geometry, moves between locations and layouts, and views of the caller's rows.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;
using testing::HasPattern;
using testing::IsZero;
using testing::kNoThreshold;
using testing::LocationTest;
using testing::WritePattern;

// ---------------------------------------------------------------- geometry

struct RowSizeCase {
    // Pixels across the one row that is allocated for the case.
    int width;
    TIEPixelFormat format;
    int alignment;
    // Bytes per row: width times the format's bits, rounded up to a multiple of the alignment in
    // bits. For example, 101 px at 24 bits is 2424 bits; a 32-bit alignment rounds that to 2432
    // bits (304 bytes), while an 8-bit alignment leaves 303 bytes.
    int expected;
};

TEST(RowSize, FollowsWidthDepthAndAlignment) {
    const RowSizeCase cases[] = {
        {100, ie24RGB, 32, 300}, {101, ie24RGB, 32, 304}, {9, ie1g, 32, 4},
        {101, ie24RGB, 8, 303},  {9, ie1g, 8, 2},         {3, ieRGB48, 16, 18},
        {5, ieGray16, 64, 16},   {1, ie8g, 32, 4},        {7, ieCMYK, 32, 28},
    };
    for (const RowSizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << " px, format " << int(c.format) << ", align " << c.alignment);
        // Each case is checked twice: the free RowSizeFor computation, and a real one-row bitmap
        // allocated with the same alignment, so the two must agree.
        EXPECT_EQ(RowSizeFor(c.width, BitsPerPixelOf(c.format), c.alignment), c.expected);
        TIEBitmap bitmap;
        // Elsewhere in this file a threshold of 0 goes with temp-file storage, so this case lifts
        // the threshold and allocates without one.
        bitmap.SetStorageThreshold(kNoThreshold);
        bitmap.SetRowAlignment(c.alignment);
        ASSERT_TRUE(bitmap.Allocate(c.width, 1, c.format));
        EXPECT_EQ(bitmap.RowSize(), c.expected);
    }
    // Rows that do not fit a 32-bit size are refused, not wrapped around.
    EXPECT_EQ(RowSizeFor(int64_t{1} << 30, 24, 32), -1);
}

TEST_F(BufferTest, FormatTableGivesDepthAndChannels) {
    TIEBitmap bitmap(4, 2, ieRGB48);
    EXPECT_EQ(bitmap.BitsPerPixel(), 48);
    EXPECT_EQ(bitmap.Channels(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), ieRGB48);
    EXPECT_FALSE(bitmap.IsEmpty());
    EXPECT_TRUE(TIEBitmap().IsEmpty());
    // A default-constructed bitmap holds no pixels yet still reports ieTempFile as its location.
    EXPECT_EQ(TIEBitmap().Location(), ieTempFile);
}

// ---------------------------------------------------------------- moving content

TEST_P(LocationTest, ContentSurvivesMovesToEveryOtherLocation) {
    // A fresh bitmap is built on each pass, so every move starts from the parameter's location and
    // goes to one of the other two.
    for (TIELocation target : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        if (target == GetParam()) continue;
        SCOPED_TRACE(int(target));
        auto bitmap = BufferIn(GetParam());
        ASSERT_TRUE(bitmap->Allocate(21, 13, ie8p));
        WritePattern(*bitmap);
        // The palette entry and one alpha value are set before the move, so the check also covers
        // what travels beside the pixels.
        bitmap->SetPaletteColor(7, TRGB{1, 2, 3});
        bitmap->SetAlpha(3, 4, 100);
        // Only a move into a temp file gets a threshold of 0, which matches the file name being
        // present only for that target.
        bitmap->SetStorageThreshold(target == ieTempFile ? 0 : kNoThreshold);
        bitmap->SetLocation(target);
        EXPECT_EQ(bitmap->Location(), target);
        EXPECT_EQ(bitmap->PixelFormat(), ie8p);
        EXPECT_TRUE(HasPattern(*bitmap));
        EXPECT_EQ(bitmap->GetPaletteColor(7), (TRGB{1, 2, 3}));
        EXPECT_EQ(bitmap->Alpha(3, 4), 100);
        // A pixel whose alpha was never set reads as 255, so only the one written value may differ
        // after the move.
        EXPECT_EQ(bitmap->Alpha(4, 4), 255);
        EXPECT_EQ(bitmap->TempFileName().empty(), target != ieTempFile);
    }
}

TEST_F(BufferTest, SetRowAlignmentRelaysOutMemoryRows) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    bitmap.SetLocation(ieMemoryBuffer);
    ASSERT_TRUE(bitmap.Allocate(5, 3, ie24RGB));
    // 5 px × 24 bits is 120 bits, which 32-bit alignment rounds up to 128 bits, that is 16 bytes;
    // at 8-bit alignment the same row needs 15 bytes.
    EXPECT_EQ(bitmap.RowSize(), 16);
    WritePattern(bitmap);
    bitmap.SetRowAlignment(8);
    EXPECT_EQ(bitmap.RowAlignment(), 8);
    EXPECT_EQ(bitmap.RowSize(), 15);
    EXPECT_TRUE(HasPattern(bitmap));

    // In a file the layout stays; only the next Allocate becomes a full one.
    TIEBitmap file;
    file.SetStorageThreshold(0);
    ASSERT_TRUE(file.Allocate(5, 3, ie24RGB));
    WritePattern(file);
    file.SetRowAlignment(8);
    // The file's rows are not rewritten, so the row size keeps the 32-bit layout and the pattern
    // still reads back unchanged.
    EXPECT_EQ(file.RowSize(), 16);
    EXPECT_TRUE(HasPattern(file));
    ASSERT_TRUE(file.Allocate(5, 3, ie24RGB));
    EXPECT_TRUE(IsZero(file));
}

// ---------------------------------------------------------------- the caller's rows

TEST_F(BufferTest, WrapMemoryViewsTheCallersBlock) {
    // Two 24-bit pixels are 48 bits, padded to 64 bits, so each of the three rows takes 8 bytes of
    // the block.
    std::vector<uint8_t> block(8 * 3, 0);
    block[0] = 5;      // bottom row
    block[2 * 8] = 9;  // top row
    {
        TIEBitmap bitmap;
        ASSERT_TRUE(bitmap.WrapMemory(block.data(), 2, 3, ie24RGB));
        EXPECT_EQ(bitmap.Location(), ieMemoryBuffer);
        EXPECT_EQ(bitmap.RowSize(), 8);
        // Rows run bottom-up in the block: ScanRow(0) is the top row, at offset 16, and ScanRow(2)
        // is the row at offset 0.
        EXPECT_EQ(bitmap.ScanRow(0)[0], 9);
        EXPECT_EQ(bitmap.ScanRow(2)[0], 5);
        // Row 1 starts at offset 8, so this write lands in the caller's block at index 9, which is
        // checked after the bitmap is gone.
        bitmap.ScanRow(1)[1] = 4;
    }  // the block is the caller's and is not freed
    EXPECT_EQ(block[8 + 1], 4);
    // A null block is refused.
    EXPECT_FALSE(TIEBitmap().WrapMemory(nullptr, 2, 3, ie24RGB));
}

TEST_F(BufferTest, WrappedPlatformBitmapIsReReadWhenItChanges) {
    TBitmap platform;
    ASSERT_TRUE(platform.SetSize(6, 4));
    {
        TIEBitmap bitmap;
        ASSERT_TRUE(bitmap.WrapBitmap(&platform));
        // A freshly sized platform bitmap is read as 24-bit RGB.
        EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
        bitmap.SetAlpha(0, 0, 10);
        platform.ScanLine(1)[0] = 42;
        // A byte written through the platform bitmap shows through ScanRow, so the wrapper reads
        // the platform's rows rather than a copy of them.
        EXPECT_EQ(bitmap.ScanRow(1)[0], 42);

        ASSERT_TRUE(platform.SetBitsPerPixel(8));
        ASSERT_TRUE(platform.SetSize(9, 7));
        EXPECT_EQ(bitmap.Width(), 9);
        EXPECT_EQ(bitmap.Height(), 7);
        EXPECT_EQ(bitmap.PixelFormat(), ie8g) << "grey ramp palette";
        // After the platform bitmap changes, the wrapper re-reads it: 9 px × 8 bits is 72 bits,
        // rounded up to 96 bits, that is 12 bytes per row.
        EXPECT_EQ(bitmap.RowSize(), 12);
        ASSERT_NE(bitmap.ScanRow(6), nullptr);
        EXPECT_EQ(bitmap.AlphaChannel()->Width(), 9) << "alpha follows the platform bitmap";
        EXPECT_EQ(bitmap.AlphaChannel()->Location(), ieMemoryBuffer);
        platform.PaletteData()[0] = TRGB{1, 1, 2};
        // Once palette entry 0 no longer fits the grey ramp, the same pixels are reported as
        // palette-indexed.
        EXPECT_EQ(bitmap.PixelFormat(), ie8p);
    }
    EXPECT_EQ(platform.Width(), 9) << "the wrapped bitmap outlives the buffer";
}

// Each test of LocationTest runs once per storage location.
INSTANTIATE_TEST_SUITE_P(AllLocations, LocationTest,
                         ::testing::Values(ieMemoryBuffer, ieTempFile, ieTBitmap),
                         testing::PrintedName());

}  // namespace
}  // namespace velkaro
