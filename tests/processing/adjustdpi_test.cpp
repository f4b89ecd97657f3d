/*
 * Tests EqualiseResolution, which stretches one axis of a bitmap so that unequal horizontal and
 * vertical resolutions become square pixels at the larger of the two. It reports the new width,
 * height and dpi. It returns nothing, leaving the bitmap alone, when the resolutions match, one is
 * zero or negative, or the bitmap is empty. Filtered stretching turns a 1-bit page into RGB, and
 * the alpha channel is stretched along with the pixels.
 */
#include "processing/adjustdpi.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

TEST(EqualiseResolution, FaxPageBecomesSquarePixels) {
    for (bool filtered : {false, true}) {
        TIEBitmap page(400, 300, ie1g);
        page.Fill(255);
        page.SetPixels_ie1g(0, 299, false);
        page.SetAlpha(5, 0, 7);
        // 204 dpi across and 98 dpi down: only the height grows, from 300 to 300 × 204 / 98, which
        // truncates to 624; the width stays 400.
        const auto result = EqualiseResolution(page, 400, 300, 204, 98, filtered);
        ASSERT_TRUE(result);
        EXPECT_EQ(page.Width(), 400);
        EXPECT_EQ(page.Height(), 624);  // 300 / 98 × 204 = 624.49
        EXPECT_EQ(result->width, 400);
        EXPECT_EQ(result->height, 624);
        EXPECT_EQ(result->dpi, 204);
        EXPECT_EQ(page.PixelFormat(), filtered ? ie24RGB : ie1g);
        ASSERT_TRUE(page.HasAlphaChannel());
        EXPECT_EQ(page.Alpha(5, 0), 7);
        EXPECT_EQ(page.Alpha(5, 1), 7);  // rows 0 and 1 both map to source row 0
        EXPECT_EQ(page.Alpha(6, 0), 255);
        // The black source pixel at (0, 299) must reach the last target row, 623, in both modes,
        // while its neighbour at x = 1 stays white.
        if (filtered) {
            EXPECT_EQ(page.Pixels_ie24RGB(0, 623), (TRGB{0, 0, 0}));
            EXPECT_EQ(page.Pixels_ie24RGB(1, 0), (TRGB{255, 255, 255}));
        } else {
            EXPECT_FALSE(page.Pixels_ie1g(0, 623));
            EXPECT_TRUE(page.Pixels_ie1g(1, 623));
        }
    }
}

TEST(EqualiseResolution, TallPictureGrowsInWidth) {
    TIEBitmap picture(100, 200, ie24RGB);
    // Here the vertical resolution is larger, so the width grows by 150 / 100 to 150 and the
    // height is kept.
    const auto result = EqualiseResolution(picture, 100, 200, 100, 150, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(picture.Width(), 150);
    EXPECT_EQ(picture.Height(), 200);
    EXPECT_EQ(result->dpi, 150);
}

TEST(EqualiseResolution, NothingToDo) {
    struct Case {
        int dpiX, dpiY;
    };
    // Equal, zero and negative resolutions each return nothing, even with filtering requested, so
    // the format must stay ie24RGB too.
    for (const Case c : {Case{300, 300}, Case{0, 300}, Case{300, -1}}) {
        TIEBitmap picture(10, 8, ie24RGB);
        EXPECT_FALSE(EqualiseResolution(picture, 10, 8, c.dpiX, c.dpiY, true));
        EXPECT_EQ(picture.Width(), 10);
        EXPECT_EQ(picture.Height(), 8);
        EXPECT_EQ(picture.PixelFormat(), ie24RGB);
    }
    TIEBitmap empty;
    EXPECT_FALSE(EqualiseResolution(empty, 0, 0, 100, 200, false));
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace velkaro
