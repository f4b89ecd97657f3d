/*
 * Tests the row colour converter ConvertColorRow and its replaceable hook. With profile conversion
 * off, B,G,R to CMYK divides each channel by the largest one and CMYK to colour multiplies each
 * complement by the black complement; hand-worked pixels and a fine round trip check both.
 * Three-byte layouts are swapped or copied as they are. SetConvertColorRow installs a process-wide
 * converter and returns the previous one, with nullptr bringing back the default. When a CMYK
 * profile is available, a fixture checks white, full ink and hue order, and that concurrent calls
 * give identical rows.
 */
#include "image/colorrow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/profile_switch.h"

namespace velkaro {
namespace {

using testing::ProfileSwitch;

// One pixel: the source bytes in B,G,R order and the CMYK complements it must give.
struct FormulaCase {
    std::array<uint8_t, 3> bgr;
    std::array<uint8_t, 4> cmyk;
};

TEST(ColorRowFormula, BgrToCmykUsesComplementsScaledByTheLargestChannel) {
    ProfileSwitch off(false);
    // Worked: for B 200, G 50, R 100, K' is 200 and each complement is channel*255/K' truncated,
    // so C' = 25500/200 = 127, M' = 12750/200 = 63 and Y' = 255; for B 0, G 0, R 7, K' is 7 and R
    // gives 255.
    const FormulaCase cases[] = {
        {{0, 0, 0}, {0, 0, 0, 1}},  // black: K' taken as 1
        {{255, 255, 255}, {255, 255, 255, 255}},
        {{200, 50, 100}, {127, 63, 255, 200}},  // R 100, G 50, B 200: K' 200
        {{0, 0, 7}, {255, 0, 0, 7}},
    };
    for (const FormulaCase& c : cases) {
        std::array<uint8_t, 4> cmyk{};
        // The count is in pixels: one pixel reads 3 bytes and writes 4.
        ConvertColorRow(c.bgr.data(), crBGR, cmyk.data(), crCMYK, 1);
        EXPECT_EQ(cmyk, c.cmyk) << int(c.bgr[0]) << "," << int(c.bgr[1]) << "," << int(c.bgr[2]);
        // The same pixel in R,G,B order gives the same CMYK.
        const std::array<uint8_t, 3> rgb{c.bgr[2], c.bgr[1], c.bgr[0]};
        ConvertColorRow(rgb.data(), crRGB, cmyk.data(), crCMYK, 1);
        EXPECT_EQ(cmyk, c.cmyk);
    }
}

TEST(ColorRowFormula, CmykToBgrMultipliesByBlack) {
    ProfileSwitch off(false);
    // R = C'K'/255 = 100, G = M'K'/255 = 50, B = Y'K'/255 = 25.
    const std::array<uint8_t, 8> cmyk{200, 100, 50, 128, 255, 255, 255, 0};
    std::array<uint8_t, 6> bgr{};
    // Worked with truncation: 200*128/255 = 100.4 gives 100; the second pixel has K' 0 and comes
    // out black whatever its other complements.
    ConvertColorRow(cmyk.data(), crCMYK, bgr.data(), crBGR, 2);
    EXPECT_EQ(bgr, (std::array<uint8_t, 6>{25, 50, 100, 0, 0, 0}));
    std::array<uint8_t, 6> rgb{};
    ConvertColorRow(cmyk.data(), crCMYK, rgb.data(), crRGB, 2);
    EXPECT_EQ(rgb, (std::array<uint8_t, 6>{100, 50, 25, 0, 0, 0}));
}

TEST(ColorRowFormula, RoundTripStaysWithinOneStep) {
    ProfileSwitch off(false);
    std::vector<uint8_t> bgr;
    // Step 5 gives 52 levels per channel, 140608 pixels in all.
    for (int b = 0; b < 256; b += 5)
        for (int g = 0; g < 256; g += 5)
            for (int r = 0; r < 256; r += 5)
                bgr.insert(bgr.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    const auto count = static_cast<int32_t>(bgr.size() / 3);
    // The CMYK buffer holds count*4 bytes; the other two hold count*3.
    std::vector<uint8_t> cmyk(count * 4), back(bgr.size());
    ConvertColorRow(bgr.data(), crBGR, cmyk.data(), crCMYK, count);
    ConvertColorRow(cmyk.data(), crCMYK, back.data(), crBGR, count);
    // ASSERT stops at the first byte more than one step off and reports its index.
    for (size_t i = 0; i < bgr.size(); ++i) ASSERT_LE(std::abs(bgr[i] - back[i]), 1) << i;
}

TEST(ColorRow, SwapsAndCopiesThreeByteLayouts) {
    const std::array<uint8_t, 6> bgr{1, 2, 3, 4, 5, 6};
    std::array<uint8_t, 6> out{};
    // Count 2 swaps bytes 0 and 2 of each three-byte pixel; the same layout on both sides copies
    // it unchanged.
    ConvertColorRow(bgr.data(), crBGR, out.data(), crRGB, 2);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{3, 2, 1, 6, 5, 4}));
    ConvertColorRow(bgr.data(), crBGR, out.data(), crBGR, 2);
    EXPECT_EQ(out, bgr);
}

// Writes 0xAB over count*4 bytes, the CMYK size, and ignores the source, so any output from it
// stands out.
void MarkingConverter(const uint8_t*, TIEColorRowFormat, uint8_t* target, TIEColorRowFormat,
                      int32_t count, void*) {
    for (int32_t i = 0; i < count * 4; ++i) target[i] = 0xAB;
}

TEST(ColorRow, ReplacementConverterIsUsedUntilRestored) {
    const std::array<uint8_t, 3> bgr{255, 255, 255};
    std::array<uint8_t, 4> cmyk{};
    // The default converter must be installed on entry, since it is what the first replacement
    // returns.
    EXPECT_EQ(SetConvertColorRow(&MarkingConverter), &DefaultConvertColorRow);
    ConvertColorRow(bgr.data(), crBGR, cmyk.data(), crCMYK, 1);
    EXPECT_EQ(cmyk, (std::array<uint8_t, 4>{0xAB, 0xAB, 0xAB, 0xAB}));
    // nullptr puts the default back and returns the replacement that was in place.
    EXPECT_EQ(SetConvertColorRow(nullptr), &MarkingConverter);
    ProfileSwitch off(false);
    ConvertColorRow(bgr.data(), crBGR, cmyk.data(), crCMYK, 1);
    EXPECT_EQ(cmyk, (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

// Skips when there is no CMYK profile; on_ is built with the fixture, before SetUp, and holds for
// the whole test.
class ColorRowProfile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!CmykProfileAvailable()) GTEST_SKIP() << "CMYK profile or colour engine missing";
    }
    ProfileSwitch on_{true};
};

TEST_F(ColorRowProfile, WhiteMeansNoInkBothWays) {
    const std::array<uint8_t, 3> white{255, 255, 255};
    std::array<uint8_t, 4> cmyk{};
    ConvertColorRow(white.data(), crBGR, cmyk.data(), crCMYK, 1);
    // Profile results are not exact, so white need only come within a few steps of 255.
    for (uint8_t v : cmyk) EXPECT_GE(v, 250);  // complements: 255 = no ink

    const std::array<uint8_t, 4> noInk{255, 255, 255, 255};
    std::array<uint8_t, 3> bgr{};
    ConvertColorRow(noInk.data(), crCMYK, bgr.data(), crBGR, 1);
    for (uint8_t v : bgr) EXPECT_GE(v, 245);
}

TEST_F(ColorRowProfile, FullInkIsDarkAndHuesKeepTheirOrder) {
    const std::array<uint8_t, 8> cmyk{0,   0, 0,   0,     // every ink at full
                                      255, 0, 255, 255};  // magenta only
    std::array<uint8_t, 6> bgr{};
    ConvertColorRow(cmyk.data(), crCMYK, bgr.data(), crBGR, 2);
    // Bytes 0 to 2 are the full-ink pixel; each of its channels must be under 60.
    for (int i = 0; i < 3; ++i) EXPECT_LT(bgr[i], 60);
    // The output is crBGR, so the second pixel has B at byte 3, G at 4 and R at 5.
    EXPECT_GT(bgr[5], bgr[4] + 100);  // magenta: red well above green
    EXPECT_GT(bgr[3], bgr[4] + 50);   // and blue above green
}

TEST_F(ColorRowProfile, SharedTransformsGiveTheSameResultsOnSeveralThreads) {
    std::vector<uint8_t> bgr(3 * 4096);
    // i*37 + i/7 wraps in a byte, spreading the values so the 4096 pixels are not uniform.
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 37 + i / 7);
    const int32_t count = 4096;
    std::vector<uint8_t> expected(4 * count);
    // The reference is computed on this thread before any other starts.
    ConvertColorRow(bgr.data(), crBGR, expected.data(), crCMYK, count);

    std::vector<std::vector<uint8_t>> results(4, std::vector<uint8_t>(4 * count));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&bgr, &result, count] {
            for (int repeat = 0; repeat < 4; ++repeat)
                ConvertColorRow(bgr.data(), crBGR, result.data(), crCMYK, count);
        });
    for (std::thread& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace velkaro
