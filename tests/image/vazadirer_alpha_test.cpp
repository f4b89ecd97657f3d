// The alpha channel and the Opaque flag.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;

TEST_F(BufferTest, NewAlphaChannelIsOpaqueUntilALowerValueIsWritten) {
    TIEBitmap bitmap(5, 3, ie24RGB);
    EXPECT_FALSE(bitmap.HasAlphaChannel());
    // Alpha reads as 255 before any channel exists.
    EXPECT_EQ(bitmap.Alpha(1, 1), 255);
    // AlphaChannel creates the channel on demand: 8-bit grey, the picture's width, filled with
    // 255.
    TIEBitmap* alpha = bitmap.AlphaChannel();
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->IsAlphaBuffer());
    EXPECT_EQ(alpha->PixelFormat(), ie8g);
    EXPECT_EQ(alpha->Width(), 5);
    EXPECT_TRUE(alpha->Opaque());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(alpha->Pixels_ie8(x, y), 255);
    }
    EXPECT_EQ(alpha->AlphaChannel(), nullptr) << "an alpha channel has none of its own";

    bitmap.SetOpaque(true);
    // Writing 255 leaves Opaque set. Any lower value clears it on both the channel and the
    // picture.
    bitmap.SetAlpha(4, 2, 255);
    EXPECT_TRUE(alpha->Opaque());
    EXPECT_TRUE(bitmap.Opaque());
    bitmap.SetAlpha(4, 2, 254);
    EXPECT_FALSE(alpha->Opaque());
    EXPECT_FALSE(bitmap.Opaque());

    // RecomputeOpaque rescans the pixels. It stays false while 254 is present and turns true once
    // that pixel is back at 255.
    alpha->RecomputeOpaque();
    EXPECT_FALSE(alpha->Opaque());
    bitmap.SetAlpha(4, 2, 255);
    alpha->RecomputeOpaque();
    EXPECT_TRUE(alpha->Opaque()) << "the padding of 5-byte rows is no pixel";
}

TEST_F(BufferTest, DropAlphaChannelMergesOverTheBackground) {
    struct MergeCase {
        TRGB pixel;
        uint8_t alpha;
        TColor background;
        TRGB expected;
    };
    // Every expected value fits (pixel x alpha + background x (256 - alpha)) / 256, floored. For
    // example, 10 x 64 + 128 x 192 = 25,216, and 25,216 / 256 = 98.
    const MergeCase cases[] = {
        {{0, 0, 0}, 128, 0xFFFFFF, {127, 127, 127}},
        // Even a fully opaque pixel moves one step towards the background (floor division).
        {{200, 100, 0}, 255, 0x000000, {199, 99, 0}},
        {{200, 100, 0}, 255, 0xFFFFFF, {200, 100, 0}},
        {{10, 20, 30}, 0, 0x0000FF, {0, 0, 255}},
        {{10, 20, 30}, 64, 0x808080, {98, 101, 103}},
    };
    for (TIELocation location : {ieMemoryBuffer, ieTempFile}) {
        for (const MergeCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << int(location) << " alpha " << int(c.alpha));
            auto bitmap = BufferIn(location);
            ASSERT_TRUE(bitmap->Allocate(2, 1, ie24RGB));
            bitmap->SetPixels_ie24RGB(1, 0, c.pixel);
            bitmap->SetAlpha(1, 0, c.alpha);
            // true merges each pixel over the background before the channel is removed.
            bitmap->DropAlphaChannel(true, c.background);
            EXPECT_FALSE(bitmap->HasAlphaChannel());
            EXPECT_EQ(bitmap->Pixels_ie24RGB(1, 0), c.expected);
        }
    }
    TIEBitmap unmerged(1, 1, ie24RGB);
    unmerged.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
    unmerged.SetAlpha(0, 0, 0);
    // false removes the channel and leaves the colour as it was, even for a fully transparent
    // pixel.
    unmerged.DropAlphaChannel(false, 0xFFFFFF);
    EXPECT_FALSE(unmerged.HasAlphaChannel());
    EXPECT_EQ(unmerged.Pixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
}

}  // namespace
}  // namespace velkaro
