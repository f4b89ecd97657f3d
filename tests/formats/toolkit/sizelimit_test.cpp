#include "formats/toolkit/sizelimit.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

class SizeLimit : public ::testing::Test {
  protected:
    void TearDown() override { SetPixelCeiling(kDefaultPixelCeiling); }
};

TEST_F(SizeLimit, BelievesWhatTheDataCanBack) {
    SetPixelCeiling(INT64_MAX);  // the data rule alone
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

TEST_F(SizeLimit, SameRuleForAnyCount) {
    SetPixelCeiling(INT64_MAX);
    EXPECT_TRUE(PlausiblePixelCount(kAlwaysPlausiblePixels, 0, 1024));
    EXPECT_FALSE(PlausiblePixelCount(kAlwaysPlausiblePixels + 1024, 0, 1024));
    // Five gigapixels, more than one picture's sides allow, backed by enough data.
    EXPECT_TRUE(PlausiblePixelCount(5'000'000'000, 5'000'000, 1024));
    EXPECT_FALSE(PlausiblePixelCount(5'000'000'000, 4'000'000, 1024));
    EXPECT_FALSE(PlausiblePixelCount(-1, INT64_MAX, 1));
}

TEST_F(SizeLimit, TheCeilingHoldsWhateverTheData) {
    EXPECT_EQ(PixelCeiling(), int64_t{1} << 28);
    EXPECT_TRUE(PlausiblePictureSize(16384, 16384, INT64_MAX, 1));
    EXPECT_FALSE(PlausiblePictureSize(16384, 16385, INT64_MAX, 1));
    SetPixelCeiling(100);
    EXPECT_TRUE(PlausiblePictureSize(10, 10, 0, 1));
    EXPECT_FALSE(PlausiblePictureSize(10, 11, 0, 1));
    EXPECT_FALSE(PlausiblePixelCount(101, INT64_MAX, 1));
}

TEST_F(SizeLimit, AdmittingRecordsWhyAPictureWasRefused) {
    bool aborting = false;
    TSizeRefusal refusal;
    TProgressRec progress;
    progress.Aborting = &aborting;
    progress.Refusal = &refusal;

    EXPECT_TRUE(AdmitPictureSize(progress, 1000, 1000, 10, 1024));
    EXPECT_FALSE(aborting);
    EXPECT_EQ(refusal.kind, TSizeRefusalKind::None);

    EXPECT_FALSE(AdmitPictureSize(progress, 60000, 60000, INT64_MAX, 1));
    EXPECT_TRUE(aborting);
    EXPECT_EQ(refusal.kind, TSizeRefusalKind::OverPixelCeiling);
    EXPECT_EQ(refusal.pixels, int64_t{3'600'000'000});

    aborting = false;
    EXPECT_FALSE(AdmitPixelCount(progress, 150'000'000, 100, 1024));
    EXPECT_TRUE(aborting);
    EXPECT_EQ(refusal.kind, TSizeRefusalKind::BeyondFileData);
    EXPECT_EQ(refusal.pixels, 150'000'000);

    // Units other than pixels: 300 MB of rows need 75 MB of data at 4 to 1.
    aborting = false;
    refusal = {};
    EXPECT_TRUE(AdmitFileData(progress, 100'000'000, 300'000'000, 75'000'000, 4));
    EXPECT_FALSE(AdmitFileData(progress, 100'000'000, 300'000'000, 74'999'999, 4));
    EXPECT_EQ(refusal.kind, TSizeRefusalKind::BeyondFileData);
    EXPECT_EQ(refusal.pixels, 100'000'000);

    // A record without a place for the reason still stops the reader.
    TProgressRec bare;
    bare.Aborting = &aborting;
    aborting = false;
    EXPECT_FALSE(AdmitPictureSize(bare, 60000, 60000, INT64_MAX, 1));
    EXPECT_TRUE(aborting);
}

}  // namespace
}  // namespace velkaro
