// Typed pixel access.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;
using testing::LocationTest;

// Non-zero bytes in all rows, padding included.
int NonZeroBytes(TIEBitmap& bitmap) {
    int count = 0;
    for (int r = 0; r < bitmap.Height(); ++r) {
        const uint8_t* row = bitmap.ScanRow(r);
        for (int i = 0; i < bitmap.RowSize(); ++i) count += row[i] != 0;
    }
    return count;
}

// Writes `value` (no zero byte in it) into the last pixel of a 5 x 3 picture and at
// coordinates just outside it: the value reads back, sits at its own bytes, and nothing
// else of the rows changes.
template <typename T>
void ExpectPixelAtItsOwnBytes(TIELocation location, TIEPixelFormat format, T value,
                              void (TIEBitmap::*set)(int, int, T),
                              T (TIEBitmap::*get)(int, int) const) {
    SCOPED_TRACE(::testing::Message() << "format " << int(format));
    auto bitmap = BufferIn(location);
    ASSERT_TRUE(bitmap->Allocate(5, 3, format));
    TIEBitmap& b = *bitmap;
    (b.*set)(4, 2, value);
    for (const auto& [x, y] : {std::pair{5, 2}, {-1, 0}, {0, 3}, {0, -1}}) (b.*set)(x, y, value);
    EXPECT_EQ((b.*get)(4, 2), value);
    EXPECT_EQ((b.*get)(3, 2), T{});
    EXPECT_EQ((b.*get)(5, 2), T{}) << "outside the picture reads as zero";
    EXPECT_EQ(std::memcmp(b.ScanRow(2) + 4 * sizeof(T), &value, sizeof(T)), 0);
    EXPECT_EQ(NonZeroBytes(b), static_cast<int>(sizeof(T)));
}

TEST_P(LocationTest, TypedPixelsLandAtTheirOwnBytesAndNowhereElse) {
    const TIELocation l = GetParam();
    ExpectPixelAtItsOwnBytes<uint8_t>(l, ie8g, 0x5A, &TIEBitmap::SetPixels_ie8,
                                      &TIEBitmap::Pixels_ie8);
    ExpectPixelAtItsOwnBytes<uint8_t>(l, ie8p, 0x5A, &TIEBitmap::SetPixels_ie8,
                                      &TIEBitmap::Pixels_ie8);
    ExpectPixelAtItsOwnBytes(l, ie24RGB, TRGB{1, 2, 3}, &TIEBitmap::SetPixels_ie24RGB,
                             &TIEBitmap::Pixels_ie24RGB);
    ExpectPixelAtItsOwnBytes(l, ieRGB32, TRGBA{1, 2, 3, 4}, &TIEBitmap::SetPixels_ieRGB32,
                             &TIEBitmap::Pixels_ieRGB32);
    if (l != ieTBitmap) {  // the formats a platform bitmap cannot hold
        ExpectPixelAtItsOwnBytes<uint16_t>(l, ieGray16, 0x1234, &TIEBitmap::SetPixels_ieGray16,
                                           &TIEBitmap::Pixels_ieGray16);
        ExpectPixelAtItsOwnBytes(l, ie32f, 0.3F, &TIEBitmap::SetPixels_ie32f,
                                 &TIEBitmap::Pixels_ie32f);
        ExpectPixelAtItsOwnBytes(l, ieCMYK, TCMYK{1, 2, 3, 4}, &TIEBitmap::SetPixels_ieCMYK,
                                 &TIEBitmap::Pixels_ieCMYK);
        ExpectPixelAtItsOwnBytes(l, ieRGB48, TRGB48{0x0102, 0x0304, 0x0506},
                                 &TIEBitmap::SetPixels_ieRGB48, &TIEBitmap::Pixels_ieRGB48);
        ExpectPixelAtItsOwnBytes(l, ieCIELab, TCIELab{7, -8, 9}, &TIEBitmap::SetPixels_ieCIELab,
                                 &TIEBitmap::Pixels_ieCIELab);
    }

    // 1-bit rows: pixel 10 of 11 is bit 0x20 of the second byte; pixel 11 would fall into
    // the row's padding and must be refused.
    auto bits = BufferIn(l);
    ASSERT_TRUE(bits->Allocate(11, 2, ie1g));
    bits->SetPixels_ie1g(10, 1, true);
    bits->SetPixels_ie1g(11, 1, true);
    bits->SetPixels_ie1g(-1, 1, true);
    EXPECT_TRUE(bits->Pixels_ie1g(10, 1));
    EXPECT_FALSE(bits->Pixels_ie1g(9, 1));
    EXPECT_FALSE(bits->Pixels_ie1g(11, 1));
    EXPECT_EQ(bits->ScanRow(1)[1], 0x20);
    EXPECT_EQ(NonZeroBytes(*bits), 1);
    bits->SetPixels_ie1g(10, 1, false);
    EXPECT_EQ(NonZeroBytes(*bits), 0);
}

INSTANTIATE_TEST_SUITE_P(AllLocations, LocationTest,
                         ::testing::Values(ieMemoryBuffer, ieTempFile, ieTBitmap),
                         testing::PrintedName());

TEST_F(BufferTest, PixelSettersClearOpaqueOnlyBelowTheMaximum) {
    TIEBitmap grey(2, 2, ie8g);
    grey.Fill(255);
    grey.SetPixels_ie8(0, 0, 255);
    EXPECT_TRUE(grey.Opaque());
    grey.SetPixels_ie8(0, 0, 0);
    EXPECT_FALSE(grey.Opaque());
    TIEBitmap deep(2, 2, ieGray16);
    deep.Fill(65535);
    deep.SetPixels_ieGray16(1, 1, 65534);
    EXPECT_FALSE(deep.Opaque());
}

}  // namespace
}  // namespace velkaro
