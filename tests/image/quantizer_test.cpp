/*
 * Tests TIEQuantizer through MapAll, which feeds it the whole row with AddRow, calls Build to
 * choose the palette, then uses MapRow to write one palette index per B,G,R pixel, in that order.
 * The cases check that up to 256 distinct colours are kept exactly, that 16384 colours fill the
 * palette with a small mean error, and that two tight clusters reduce to their rounded means.
 */
#include "image/quantizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace velkaro {
namespace {

std::vector<uint8_t> MapAll(TIEQuantizer& quantizer, const std::vector<uint8_t>& bgr) {
    const auto width = static_cast<int32_t>(bgr.size() / 3);
    quantizer.AddRow(bgr.data(), width);
    quantizer.Build();
    // One index byte per pixel.
    std::vector<uint8_t> indexes(width);
    quantizer.MapRow(bgr.data(), indexes.data(), width);
    return indexes;
}

TEST(Quantizer, KeepsEveryColourWhenThePaletteHoldsThemAll) {
    for (int distinct : {1, 200, 256}) {
        std::vector<uint8_t> bgr;
        // i*7 mod distinct visits every colour because 7 shares no factor with 1, 200 or 256, so
        // each colour appears exactly three times.
        for (int i = 0; i < distinct * 3; ++i) {  // each colour three times, scattered
            const int c = (i * 7) % distinct;
            bgr.insert(bgr.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c * 13)});
        }
        TIEQuantizer quantizer(256);
        const std::vector<uint8_t> indexes = MapAll(quantizer, bgr);
        // The palette must hold exactly the distinct colours, not the 256 allowed.
        ASSERT_EQ(quantizer.Palette().size(), static_cast<size_t>(distinct));
        for (size_t x = 0; x < indexes.size(); ++x) {
            const TRGB& entry = quantizer.Palette()[indexes[x]];
            // TRGB is built from bytes in B,G,R order, the same order as its b, g and r fields.
            ASSERT_EQ(entry, (TRGB{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]})) << distinct;
        }
    }
}

TEST(Quantizer, MergesManyColoursIntoNearbyEntries) {
    std::vector<uint8_t> bgr;  // 64 x 64 x 4 = 16384 distinct colours
    for (int r = 0; r < 256; r += 4)
        for (int g = 0; g < 256; g += 4)
            for (int b = 0; b < 256; b += 64)
                bgr.insert(bgr.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    TIEQuantizer quantizer(256);
    const std::vector<uint8_t> indexes = MapAll(quantizer, bgr);
    EXPECT_EQ(quantizer.Palette().size(), 256u);
    std::set<uint8_t> used(indexes.begin(), indexes.end());
    // More than 200 entries must actually be used.
    EXPECT_GT(used.size(), 200u);
    double error = 0;
    for (size_t x = 0; x < indexes.size(); ++x) {
        const TRGB& entry = quantizer.Palette()[indexes[x]];
        error += std::abs(entry.b - bgr[3 * x]) + std::abs(entry.g - bgr[3 * x + 1]) +
                 std::abs(entry.r - bgr[3 * x + 2]);
    }
    EXPECT_LT(error / indexes.size(), 40.0);  // mean over three channels
}

TEST(Quantizer, TwoClustersGetTheirMeans) {
    std::vector<uint8_t> bgr;
    for (int i = 0; i < 50; ++i) {
        bgr.insert(bgr.end(), {uint8_t(i % 3), 0, 0});            // near black
        bgr.insert(bgr.end(), {255, uint8_t(250 + i % 5), 255});  // near white
    }
    TIEQuantizer quantizer(2);
    const std::vector<uint8_t> indexes = MapAll(quantizer, bgr);
    ASSERT_EQ(quantizer.Palette().size(), 2u);
    const TRGB& dark = quantizer.Palette()[indexes[0]];
    const TRGB& light = quantizer.Palette()[indexes[1]];
    // Dark blue values 0, 1 and 2 occur 17, 17 and 16 times: mean 49/50 = 0.98 gives 1, so means
    // are rounded; light green averages 250 + 2 = 252.
    EXPECT_EQ(dark, (TRGB{1, 0, 0}));
    EXPECT_EQ(light, (TRGB{255, 252, 255}));
    // Pixels alternate dark and light, so each index must equal that of pixel 0 or pixel 1 by
    // parity.
    for (size_t x = 0; x < indexes.size(); ++x) EXPECT_EQ(indexes[x], indexes[x % 2]);
}

}  // namespace
}  // namespace velkaro
