// Buffer operations resting on the pixel-format conversion: Fill and SetPixelFormat.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;

// ---------------------------------------------------------------- fill

TEST_F(BufferTest, FillWritesTheValueInEachFormatAndSetsOpaque) {
    // value is a double so one field can hold a grey level, a packed colour or a float level;
    // opaque is what Opaque() must report after the fill.
    struct FillCase {
        TIEPixelFormat format;
        double value;
        bool opaque;
    };
    // Only the full-scale values, 1 on ie1g, 255, 65535, 0xFFFFFF and 1.0, must leave the bitmap
    // opaque; 0, 3, 300, 0.25 and the other colours must not.
    const FillCase cases[] = {
        {ie1g, 1, true},
        {ie1g, 0, false},
        {ie8g, 255, true},
        {ie8p, 3, false},
        {ieGray16, 65535, true},
        {ieGray16, 300, false},
        {ie24RGB, 0x0000FF, false},
        {ie24RGB, 0xFFFFFF, true},
        {ieRGB48, 0x0080FF, false},
        {ie32f, 1.0, true},
        {ie32f, 0.25, false},
        {ieRGB32, 0x00FF00, false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.format) << " " << c.value);
        TIEBitmap bitmap(3, 2, c.format);
        bitmap.Fill(c.value);
        EXPECT_EQ(bitmap.Opaque(), c.opaque);
        switch (c.format) {
            case ie1g:
                // ie1g fills whole bytes, so any nonzero value makes the byte 0xFF.
                EXPECT_EQ(bitmap.ScanRow(1)[0], c.value != 0 ? 0xFF : 0);
                break;
            case ie8g:
            case ie8p:
                EXPECT_EQ(bitmap.Pixels_ie8(2, 1), c.value);
                break;
            case ieGray16:
                EXPECT_EQ(bitmap.Pixels_ieGray16(2, 1), c.value);
                break;
            case ie24RGB:
                EXPECT_EQ(bitmap.Pixels_ie24RGB(2, 1), ColorToRGB(static_cast<TColor>(c.value)));
                break;
            case ieRGB48:
                // Each 8-bit component of the colour widens by 257: 0xFF to 65535 and 0x80 to
                // 32896.
                EXPECT_EQ(bitmap.Pixels_ieRGB48(2, 1), (TRGB48{65535, 128 * 257, 0}));
                break;
            case ie32f:
                EXPECT_EQ(bitmap.Pixels_ie32f(2, 1), static_cast<float>(c.value));
                break;
            case ieRGB32:
                // The fill must leave the fourth byte at 0.
                EXPECT_EQ(bitmap.Pixels_ieRGB32(2, 1), (TRGBA{0, 255, 0, 0}));
                break;
            default:
                break;
        }
    }
}

// ---------------------------------------------------------------- pixel format

TEST_F(BufferTest, SetPixelFormatConvertsAndKeepsTheAlpha) {
    // Each storage location must convert in place, staying where it was and keeping its alpha.
    for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        SCOPED_TRACE(int(location));
        auto bitmap = BufferIn(location);
        ASSERT_TRUE(bitmap->Allocate(3, 2, ie24RGB));
        bitmap->Fill(0xFFFFFF);
        bitmap->SetPixels_ie24RGB(1, 1, TRGB{0, 0, 0});
        bitmap->SetAlpha(2, 1, 9);
        // ie24RGB white must become ie8g 255 and black 0.
        ASSERT_TRUE(bitmap->SetPixelFormat(ie8g));
        EXPECT_EQ(bitmap->PixelFormat(), ie8g);
        EXPECT_EQ(bitmap->Location(), location);
        EXPECT_EQ(bitmap->Pixels_ie8(0, 0), 255);
        EXPECT_EQ(bitmap->Pixels_ie8(1, 1), 0);
        EXPECT_EQ(bitmap->Alpha(2, 1), 9);
    }
    // A platform bitmap cannot hold CMYK: refused, content unchanged.
    auto platform = BufferIn(ieTBitmap);
    ASSERT_TRUE(platform->Allocate(2, 2, ie24RGB));
    platform->Fill(0x123456);
    // Refusal must return false and leave both format and pixels as filled.
    EXPECT_FALSE(platform->SetPixelFormat(ieCMYK));
    EXPECT_EQ(platform->PixelFormat(), ie24RGB);
    EXPECT_EQ(platform->Pixels_ie24RGB(1, 1), ColorToRGB(0x123456));
}

}  // namespace
}  // namespace velkaro
