// The palette.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferTest;

TEST_F(BufferTest, PaletteIgnoresIndexesOutsideIt) {
    TIEBitmap bitmap(2, 2, ie8p);
    // An ie8p picture starts with a 256-entry palette.
    EXPECT_EQ(bitmap.PaletteLength(), 256);
    bitmap.SetPaletteColor(255, TRGB{1, 2, 3});
    // Indexes 256 and -1 lie outside the palette and are ignored. Reading outside returns a zeroed
    // TRGB.
    bitmap.SetPaletteColor(256, TRGB{4, 5, 6});
    bitmap.SetPaletteColor(-1, TRGB{4, 5, 6});
    EXPECT_EQ(bitmap.GetPaletteColor(255), (TRGB{1, 2, 3}));
    EXPECT_EQ(bitmap.GetPaletteColor(256), TRGB{});
    EXPECT_EQ(bitmap.PaletteData()[255], (TRGB{1, 2, 3}));

    TIEBitmap other(1, 1, ie8p);
    bitmap.CopyPaletteTo(other);
    EXPECT_EQ(other.GetPaletteColor(255), (TRGB{1, 2, 3}));

    // Shortening the palette to 16 hides entries 16 and above, and CopyPaletteTo carries the new
    // length.
    bitmap.SetPaletteLength(16);
    EXPECT_EQ(bitmap.PaletteLength(), 16);
    EXPECT_EQ(bitmap.GetPaletteColor(255), TRGB{}) << "outside the shorter palette";
    bitmap.CopyPaletteTo(other);
    EXPECT_EQ(other.PaletteLength(), 16);
    // Lengths above 256 are capped at 256. Non-indexed formats have length 0.
    bitmap.SetPaletteLength(1000);
    EXPECT_EQ(bitmap.PaletteLength(), 256);
    EXPECT_EQ(TIEBitmap(1, 1, ie24RGB).PaletteLength(), 0);
}

}  // namespace
}  // namespace velkaro
