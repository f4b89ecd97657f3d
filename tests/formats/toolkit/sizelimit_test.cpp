#include "formats/toolkit/sizelimit.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

TEST(PlausiblePictureSize, BelievesWhatTheDataCanBack) {
    const struct {
        int64_t width, height, bytes, pixelsPerByte;
        bool plausible;
    } cases[] = {
        {10000, 10000, 0, 1024, true},          // within the allowance whatever the file
        {65535, 65535, 100, 1024, false},       // a tiny file declaring four gigapixels
        {65535, 65535, 4'200'000, 1024, true},  // enough data behind it
        {20000, 20000, 390'000, 1024, false},   // one byte short of 1 per 1,024 pixels
        {20000, 20000, 390'625, 1024, true},
        {-1, 10, 1'000'000, 1, false},
        {int64_t{INT32_MAX} + 1, 1, INT64_MAX, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlausiblePictureSize(c.width, c.height, c.bytes, c.pixelsPerByte), c.plausible)
            << c.width << " x " << c.height << " in " << c.bytes << " bytes";
    }
}

TEST(PlausiblePixelCount, SameRuleForAnyCount) {
    EXPECT_TRUE(PlausiblePixelCount(kAlwaysPlausiblePixels, 0, 1024));
    EXPECT_FALSE(PlausiblePixelCount(kAlwaysPlausiblePixels + 1024, 0, 1024));
    // Five gigapixels, more than one picture's sides allow, backed by enough data.
    EXPECT_TRUE(PlausiblePixelCount(5'000'000'000, 5'000'000, 1024));
    EXPECT_FALSE(PlausiblePixelCount(5'000'000'000, 4'000'000, 1024));
    EXPECT_FALSE(PlausiblePixelCount(-1, INT64_MAX, 1));
}

}  // namespace
}  // namespace velkaro
