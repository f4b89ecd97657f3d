// Typed pixel access.
#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferTest;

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
