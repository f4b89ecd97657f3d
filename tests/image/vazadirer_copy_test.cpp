// Copying pictures: Assign, resizing and rectangles.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;
using testing::HasPattern;
using testing::IsZero;
using testing::kNoThreshold;
using testing::LocationTest;
using testing::PatternByte;
using testing::WritePattern;

// ---------------------------------------------------------------- assign

TEST_P(LocationTest, AssignCopiesIntoEveryLocation) {
    auto source = BufferIn(GetParam());
    ASSERT_TRUE(source->Allocate(19, 11, ie24RGB));
    WritePattern(*source);
    // The alpha value and the dither setting check that Assign carries more than the pixels.
    source->SetAlpha(1, 2, 7);
    source->SetDitherSetting(0);
    for (TIELocation target : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        SCOPED_TRACE(int(target));
        auto copy = BufferIn(target);
        copy->Assign(*source);
        // The copy keeps its own location, not the source's.
        EXPECT_EQ(copy->Location(), target);
        EXPECT_EQ(copy->Width(), 19);
        EXPECT_EQ(copy->PixelFormat(), ie24RGB);
        EXPECT_TRUE(HasPattern(*copy));
        EXPECT_EQ(copy->Alpha(1, 2), 7);
        EXPECT_EQ(copy->DitherSetting(), 0);
        // An independent copy.
        copy->ScanRow(0)[0] ^= 0xFF;
        copy->ReleaseRows();
        EXPECT_EQ(source->ScanRow(0)[0], PatternByte(0, 0));
    }
}

TEST_F(BufferTest, AssignOfFormatsAPlatformBitmapCannotHoldLandsInMemory) {
    // Unlike Allocate on a platform-bitmap buffer, Assign of these formats does not fail: the copy
    // goes to memory.
    for (TIEPixelFormat format : {ieGray16, ie32f, ieCMYK, ieRGB48, ieCIELab}) {
        SCOPED_TRACE(int(format));
        TIEBitmap source(5, 3, format);
        WritePattern(source);
        auto copy = BufferIn(ieTBitmap);
        copy->Assign(source);
        EXPECT_EQ(copy->Location(), ieMemoryBuffer);
        EXPECT_EQ(copy->PixelFormat(), format);
        EXPECT_TRUE(HasPattern(*copy));
    }
}

TEST_F(BufferTest, AssignFromPlatformBitmapByDepth) {
    TBitmap mono;
    ASSERT_TRUE(mono.SetBitsPerPixel(1));
    ASSERT_TRUE(mono.SetSize(10, 2));
    // 0xA0 is binary 10100000, so pixels 0 and 2 are set. The leftmost pixel is the highest bit.
    mono.ScanLine(0)[0] = 0xA0;
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    // A 1-bit bitmap with the default palette becomes ie1g.
    bitmap.Assign(mono);
    EXPECT_EQ(bitmap.PixelFormat(), ie1g);
    EXPECT_TRUE(bitmap.Pixels_ie1g(0, 0));
    EXPECT_FALSE(bitmap.Pixels_ie1g(1, 0));
    EXPECT_TRUE(bitmap.Pixels_ie1g(2, 0));

    // Any other 1-bit palette becomes indices into that palette.
    mono.SetPalette({TRGB{0, 0, 255}, TRGB{0, 255, 0}});
    // With the palette blue, green, the set bit of pixel 0 becomes index 1 (green), and the clear
    // bit of pixel 1 becomes index 0.
    bitmap.Assign(mono);
    EXPECT_EQ(bitmap.PixelFormat(), ie8p);
    EXPECT_EQ(bitmap.Pixels_ie8(0, 0), 1);
    EXPECT_EQ(bitmap.Pixels_ie8(1, 0), 0);
    EXPECT_EQ(bitmap.GetPaletteColor(1), (TRGB{0, 255, 0}));
    EXPECT_EQ(bitmap.PaletteLength(), 2);

    TBitmap wide;
    ASSERT_TRUE(wide.SetBitsPerPixel(32));
    ASSERT_TRUE(wide.SetSize(3, 3));
    // Byte 8 of row 2 is the first byte of pixel 2 (2 x 4 bytes). It reads back as the blue
    // component.
    wide.ScanLine(2)[8] = 200;
    bitmap.Assign(wide);
    EXPECT_EQ(bitmap.PixelFormat(), ieRGB32);
    EXPECT_EQ(bitmap.Pixels_ieRGB32(2, 2).b, 200);
}

// ---------------------------------------------------------------- size

TEST_F(BufferTest, SetWidthAndHeightKeepTheTopLeftAndResizeTheAlpha) {
    for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        SCOPED_TRACE(int(location));
        auto bitmap = BufferIn(location);
        ASSERT_TRUE(bitmap->Allocate(6, 5, ie24RGB));
        WritePattern(*bitmap);
        bitmap->SetAlpha(1, 1, 50);
        // Shrinking keeps the top-left 4 x 3 pixels and the alpha at (1, 1). The alpha channel
        // shrinks too.
        ASSERT_TRUE(bitmap->SetWidth(4));
        ASSERT_TRUE(bitmap->SetHeight(3));
        EXPECT_EQ(bitmap->Width(), 4);
        EXPECT_EQ(bitmap->Height(), 3);
        EXPECT_TRUE(HasPattern(*bitmap));
        EXPECT_EQ(bitmap->Alpha(1, 1), 50);
        EXPECT_EQ(bitmap->AlphaChannel()->Width(), 4);
        // Growing to 8 x 6 keeps the old content, fills the new area with zeros, and grows the
        // alpha channel as well.
        ASSERT_TRUE(bitmap->SetWidth(8));
        ASSERT_TRUE(bitmap->SetHeight(6));
        EXPECT_TRUE(HasPattern(*bitmap, 3, 12));
        EXPECT_TRUE(IsZero(*bitmap, 3, 12)) << "the new area is black";
        EXPECT_EQ(bitmap->AlphaChannel()->Height(), 6);
    }
}

// ---------------------------------------------------------------- rectangles

TEST_F(BufferTest, CopyRectToClipsAgainstBothBuffers) {
    TIEBitmap source(4, 4, ie8g);
    for (int y = 0; y < 4; ++y) {
        // Each value encodes its position as 10y + x, so (2, 3) holds 32.
        for (int x = 0; x < 4; ++x) source.SetPixels_ie8(x, y, static_cast<uint8_t>(10 * y + x));
    }
    TIEBitmap target(3, 3, ie8g);
    // Starts left of and above the target: only source (1..3, 1..3) → target (0..2, 0..2).
    ASSERT_TRUE(source.CopyRectTo(target, 0, 0, -1, -1, 10, 10));
    // Target (0, 0) must hold 11, the value of source (1, 1).
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(target.Pixels_ie8(x, y), 10 * (y + 1) + x + 1);
    }
    // The formats differ, ie8g against ie24RGB, so the copy is refused.
    EXPECT_FALSE(source.CopyRectTo(*std::make_unique<TIEBitmap>(3, 3, ie24RGB), 0, 0, 0, 0, 1, 1));

    TIEBitmap bits(12, 1, ie1g);
    bits.SetPixels_ie1g(0, 0, true);
    bits.SetPixels_ie1g(2, 0, true);
    TIEBitmap bitTarget(12, 1, ie1g);
    // Fill(1) sets every bit, so any cleared bit stands out.
    bitTarget.Fill(1);
    // Three pixels, 1 0 1, from source x = 0 land at target x = 7 to 9, across a byte boundary.
    // Only pixel 8 becomes 0, and its neighbours keep 1.
    ASSERT_TRUE(bits.CopyRectTo(bitTarget, 0, 0, 7, 0, 3, 1));
    const bool expected[12] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(bitTarget.Pixels_ie1g(x, 0), expected[x]) << x;
}

// Each TEST_P in this file runs once for each of the three locations.
INSTANTIATE_TEST_SUITE_P(AllLocations, LocationTest,
                         ::testing::Values(ieMemoryBuffer, ieTempFile, ieTBitmap),
                         testing::PrintedName());

}  // namespace
}  // namespace velkaro
