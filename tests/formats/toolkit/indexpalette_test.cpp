/*
 * Tests TIndexPalette: expanding a row of indices into three bytes per pixel, handling indices
 * past the last colour, and capping the palette at 256 colours.
 */
#include "formats/toolkit/indexpalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkaro {
namespace {

TEST(IndexPalette, ExpandsToBlueGreenRedAndUndefinedIndicesToBlack) {
    const std::vector<TRGB> colours{TRGB{1, 2, 3}, TRGB{40, 50, 60}};
    const TIndexPalette palette(colours);
    EXPECT_EQ(palette.Count(), 2);
    const std::vector<uint8_t> indices{1, 0, 2, 255};
    std::vector<uint8_t> bgr(4 * 3 + 2, 0xEE);  // two spare bytes: no whole pixel
    palette.ExpandRow(indices, bgr);
    // Indices 2 and 255 are not below Count() == 2, so they become 0, 0, 0. The 14-byte buffer
    // holds four whole pixels, and its last two bytes keep 0xEE.
    EXPECT_EQ(bgr, (std::vector<uint8_t>{40, 50, 60, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
}

TEST(IndexPalette, RowEndsAtTheShorterSide) {
    const TIndexPalette palette(std::vector<TRGB>{TRGB{9, 9, 9}});
    const std::vector<uint8_t> indices{0, 0, 0};
    std::vector<uint8_t> bgr(2 * 3 + 1, 0xEE);
    palette.ExpandRow(indices, bgr);
    // There are three indices but room for only two pixels, so two are written and the odd seventh
    // byte keeps 0xEE.
    EXPECT_EQ(bgr, (std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 0xEE}));
}

TEST(IndexPalette, KeepsAtMost256Colours) {
    std::vector<TRGB> colours(300, TRGB{7, 7, 7});
    // The 44 colours past the 256th are dropped, while index 255 still holds a real colour.
    EXPECT_EQ(TIndexPalette(colours).Count(), 256);
    EXPECT_EQ(TIndexPalette(colours)[255], (TRGB{7, 7, 7}));
    // An empty palette reports no colours and gives black for any index.
    EXPECT_EQ(TIndexPalette().Count(), 0);
    EXPECT_EQ(TIndexPalette()[200], (TRGB{0, 0, 0}));
}

}  // namespace
}  // namespace velkaro
