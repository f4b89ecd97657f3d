// The TIFF reader on small files built here: structure, record fields, layouts, sample
// conversion and hostile input.
#include "formats/tiff/tiff.h"

#include <gtest/gtest.h>

#include "formats/jpeg/jpeg.h"
#include "formats/lzwhooks.h"
#include "formats/tiff/tiffbuilder.h"
#include "formats/toolkit/iemask.h"

namespace velkaro {
namespace {

using testing::TTiffBuilder;
using testing::TTiffPage;
using testing::TTiffRead;

// Builds a file with just this page, in big-endian order when big is true and little-endian
// otherwise.
std::vector<uint8_t> OnePage(const TTiffPage& page, bool big = false) {
    TTiffBuilder builder(big);
    builder.pages.push_back(page);
    return builder.Build();
}

// --- structure -------------------------------------------------------------------------------

TEST(TiffStructure, BothByteOrdersReadTheSamePicture) {
    // TTiffPage::Picture takes width, height, samples per pixel, bits per sample, compression and
    // photometric, then the strip data. The header-only test confirms this order field by field.
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        TTiffPage page = TTiffPage::Picture(2, 2, 3, 8, 1, 2, rgb);
        page.Short(256, {2});  // a SHORT width stands in the high half of a big-endian field
        TTiffRead read(OnePage(page, big));
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.params.Width, 2);
        EXPECT_EQ(read.params.TiffLittleEndian, !big);
        // Stored bytes 10, 20, 30 are red, green, blue. TRGB braces list blue, green, red, so the
        // first pixel reads {30, 20, 10}.
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{30, 20, 10}));
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 1), (TRGB{120, 110, 100}));
    }
}

TEST(TiffStructure, RowsPerStripAbsentOrAllOnesMeansOneStrip) {
    // Tag 278 is RowsPerStrip. When it is absent or 0xFFFFFFFF, the three rows form one strip, and
    // the last byte, 6, must reach pixel (1, 2).
    const std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6};
    for (const bool allOnes : {false, true}) {
        TTiffPage page = TTiffPage::Picture(2, 3, 1, 8, 1, 1, grey);
        if (allOnes) page.Long(278, {0xFFFFFFFF});
        // A second argument of true keeps the stored pixel format, here 8-bit grey read with
        // Pixels_ie8.
        TTiffRead read(OnePage(page), true);
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.bitmap.Pixels_ie8(1, 2), 6);
    }
}

// Each case builds once to learn the directory offsets, then points every page's next offset at a
// listed page and builds again. Reading must stop at the first offset already seen and count each
// distinct directory once, so 0 → 1 → 2 → 1 counts 3.
TEST(TiffStructure, ChainEndsAtARepeatedOffset) {
    struct TCase {
        const char* name;
        std::vector<int> next;  // page -> page its next offset points at (-1: end)
        int32_t pages;
    };
    const TCase cases[] = {
        {"self reference", {0}, 1},
        {"loop through two", {1, 0}, 2},
        {"loop back from the third", {1, 2, 1}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTiffBuilder builder;
        for (size_t i = 0; i < c.next.size(); ++i) {
            builder.pages.push_back(
                TTiffPage::Picture(1, 1, 1, 8, 1, 1, {static_cast<uint8_t>(i)}));
        }
        builder.Build();
        for (size_t i = 0; i < c.next.size(); ++i) {
            builder.nextOffsetOverride[i] =
                builder.directoryOffsets[static_cast<size_t>(c.next[i])];
        }
        TTiffRead read(builder.Build());
        EXPECT_FALSE(read.aborting);
        EXPECT_EQ(read.params.ImageCount(), c.pages);
    }
}

TEST(TiffStructure, ImageIndexSelectsThePageAndFailsBeyondTheChain) {
    TTiffBuilder builder;
    builder.pages.push_back(TTiffPage::Picture(1, 1, 1, 8, 1, 1, {11}));
    builder.pages.push_back(TTiffPage::Picture(1, 1, 1, 8, 1, 1, {22}));
    const auto bytes = builder.Build();
    for (const int32_t index : {0, 1, 2}) {
        TTiffRead read;
        // SetImageIndex picks the page before Run. Index 2 lies past the two-page chain and
        // aborts, yet ImageCount still reports 2.
        read.params.SetImageIndex(index);
        read.Run(bytes, true);
        EXPECT_EQ(read.params.ImageCount(), 2);
        EXPECT_EQ(read.aborting, index == 2);
        if (index < 2) {
            EXPECT_EQ(read.bitmap.Pixels_ie8(0, 0), index == 0 ? 11 : 22);
        }
    }
}

// Tags 296 (ResolutionUnit), 282 and 283 (X and Y resolution). Unit 3 is centimetres: 11811 / 100
// = 118.11 per cm, × 2.54 = 300 dpi. Unit 1 takes 72 / 1 as it stands, a zero resolution falls
// back to 300, and 145 / 2 = 72.5 comes out as 72.
TEST(TiffStructure, ResolutionByUnit) {
    struct TCase {
        uint32_t unit, numerator, denominator;
        int32_t dpi;
    };
    for (const TCase& c : {TCase{3, 11811, 100, 300}, TCase{1, 72, 1, 72}, TCase{2, 0, 1, 300},
                           TCase{2, 145, 2, 72}}) {
        TTiffPage page = TTiffPage::Picture(1, 1, 1, 8, 1, 1, {0});
        page.Short(296, {c.unit}).Rational(282, c.numerator, c.denominator);
        page.Rational(283, c.numerator, c.denominator);
        TTiffRead read(OnePage(page));
        EXPECT_EQ(read.params.DpiX(), c.dpi) << c.unit << " " << c.numerator;
        EXPECT_EQ(read.params.DpiY(), c.dpi);
        EXPECT_EQ(read.params.ExifResolutionUnit, static_cast<int32_t>(c.unit));
    }
}

// Tag 320 is the ColorMap: all 256 reds, then all greens, then all blues. A map whose values never
// exceed 255 is taken as 8-bit. The same map × 257 is 16-bit and scales back (200 × 257 = 51400
// gives 200), so both read alike.
TEST(TiffStructure, ColorMapOfSmallValuesIsTakenAsEightBit) {
    std::vector<uint32_t> map(3 * 256, 0);
    map[1] = 200;        // red of entry 1
    map[256 + 1] = 100;  // green
    map[512 + 1] = 50;   // blue
    std::vector<uint32_t> wide = map;
    for (uint32_t& v : wide) v *= 257;
    for (const auto& values : {map, wide}) {
        TTiffPage page = TTiffPage::Picture(2, 1, 1, 8, 1, 3, {0, 1});
        page.Short(320, values);
        TTiffRead read(OnePage(page));
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{50, 100, 200}));
        ASSERT_EQ(read.params.PaletteCount(), 256);
        // In native mode a palette picture stays ie8p and keeps the index and the palette colour.
        TTiffRead native(OnePage(page), true);
        EXPECT_EQ(native.bitmap.PixelFormat(), ie8p);
        EXPECT_EQ(native.bitmap.Pixels_ie8(1, 0), 1);
        EXPECT_EQ(native.bitmap.GetPaletteColor(1), (TRGB{50, 100, 200}));
    }
}

TEST(TiffStructure, ShortUncompressedByteCountIsReadAtTheRowsSize) {
    TTiffPage page = TTiffPage::Picture(2, 2, 1, 8, 1, 1, {1, 2, 3, 4});
    // Tag 279 (StripByteCounts) claims one byte for a 4-byte strip. The uncompressed rows are read
    // at their own size, so the last pixel still gets 4.
    page.Long(279, {1});
    TTiffRead read(OnePage(page), true);
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie8(1, 1), 4);
}

// A 300 × 200 RGB picture in 256 × 256 tiles (tags 322, 323), with tile t filling red with t + 1.
// Columns 256 to 299 come from the second tile's first 44 columns, and the rest of each tile is
// cut off at the border.
TEST(TiffStructure, TilesAreCutAtThePictureBorder) {
    TTiffPage page;
    page.Long(256, {300}).Long(257, {200}).Short(277, {3}).Short(258, {8, 8, 8});
    page.Short(259, {1}).Short(262, {2}).Short(322, {256}).Short(323, {256});
    page.tiles = true;
    for (uint8_t t = 0; t < 4; ++t) {
        std::vector<uint8_t> tile(256 * 256 * 3);
        for (size_t i = 0; i < tile.size(); i += 3) tile[i] = static_cast<uint8_t>(t + 1);
        page.strips.push_back(tile);
    }
    TTiffRead read(OnePage(page));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Width(), 300);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(255, 0).r, 1);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(256, 0).r, 2);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(299, 0).r, 2);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 199).r, 1);  // the second tile row is tiles 3, 4
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0).r, 1);
}

TEST(TiffStructure, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    TTiffPage page = TTiffPage::Picture(3, 2, 1, 8, 5, 1, {0});
    // Tags 270, 271, 274 and 297 fill the description, the make, the orientation, and the page
    // number with its total.
    page.Ascii(270, "a description").Ascii(271, "Maker").Short(274, {6}).Short(297, {2, 5});
    // The third argument asks for the header only: compression 5 is recorded, nothing is decoded
    // and no bitmap is allocated.
    TTiffRead read(OnePage(page), false, true);
    EXPECT_FALSE(read.aborting);
    EXPECT_TRUE(read.bitmap.IsEmpty());
    EXPECT_EQ(read.params.Width, 3);
    EXPECT_EQ(read.params.Height, 2);
    EXPECT_EQ(read.params.TiffCompression, 5);
    EXPECT_EQ(read.params.TiffPhotometric, 1);
    EXPECT_EQ(read.params.TiffImageDescription, "a description");
    EXPECT_EQ(read.params.ExifMake, "Maker");
    EXPECT_EQ(read.params.TiffOrientation, 6);
    EXPECT_EQ(read.params.TiffPageNumber, 2);
    EXPECT_EQ(read.params.TiffPageNumberTotal, 5);
}

TEST(TiffStructure, OrientationIsAppliedWhenAsked) {
    TTiffPage page = TTiffPage::Picture(2, 1, 1, 8, 1, 1, {7, 9});
    // Orientation 6 turns the 2 × 1 picture into 1 × 2, and the record's Height follows the turned
    // bitmap.
    page.Short(274, {6});
    TTiffRead read;
    read.params.SetApplyOrientation(true);
    read.Run(OnePage(page), true);
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Width(), 1);
    EXPECT_EQ(read.bitmap.Height(), 2);
    EXPECT_EQ(read.params.Height, 2);
}

TEST(TiffStructure, BadFilesFailWithAborting) {
    const auto good = OnePage(TTiffPage::Picture(2, 2, 1, 8, 1, 1, {1, 2, 3, 4}));
    auto badMark = good;
    // Byte 0 starts the byte-order mark; bytes 4 to 7 hold the first directory offset.
    badMark[0] = 'X';
    auto noFirst = good;
    noFirst[4] = noFirst[5] = noFirst[6] = noFirst[7] = 0;
    TTiffPage mixedBits = TTiffPage::Picture(1, 1, 3, 8, 1, 2, {1, 2, 3});
    mixedBits.Short(258, {8, 8, 16});
    TTiffPage noWidth = TTiffPage::Picture(0, 1, 1, 8, 1, 1, {1});
    // 60000 × 60000 RGB needs far more strip data than the few bytes present, raw or LZW, so the
    // size check must refuse it before allocating.
    TTiffPage huge = TTiffPage::Picture(60000, 60000, 3, 8, 1, 2, {1, 2, 3});
    TTiffPage hugeLzw = TTiffPage::Picture(60000, 60000, 3, 8, 5, 2, {0x80, 0});
    TTiffPage unknownScheme = TTiffPage::Picture(1, 1, 1, 8, 99, 1, {1});
    TTiffPage planarTiles = TTiffPage::Picture(1, 1, 3, 8, 1, 2, {1, 2, 3});
    // Tag 284 value 2 stores each sample in its own plane; combined with tiles, the file is
    // refused.
    planarTiles.Short(284, {2}).Short(322, {16}).Short(323, {16});
    TTiffPage giantTile = TTiffPage::Picture(1, 1, 1, 8, 1, 1, {1});
    // A tile 0x7FFFFFF0 pixels wide on a one-pixel picture.
    giantTile.Long(322, {0x7FFFFFF0}).Long(323, {1});
    // Group 4 codes bilevel rows only; the converter would read 24 bits a pixel.
    const TTiffPage colourFax = TTiffPage::Picture(8, 1, 3, 8, 4, 2, {0x00});
    // 131,072 pixels of 65,535 samples of 2^31 - 1 bits: a row length past 64 bits.
    TTiffPage endlessRow = TTiffPage::Picture(131072, 1, 65535, 8, 1, 1, {1});
    endlessRow.Long(258, std::vector<uint32_t>(65535, 0x7FFFFFFF));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no byte-order mark", badMark},
        {"first directory offset 0", noFirst},
        {"empty stream", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"BitsPerSample values differ", OnePage(mixedBits)},
        {"no width", OnePage(noWidth)},
        {"60000 x 60000 in a few bytes", OnePage(huge)},
        {"60000 x 60000 LZW in a few bytes", OnePage(hugeLzw)},
        {"unknown compression", OnePage(unknownScheme)},
        {"tiles of separate planes", OnePage(planarTiles)},
        {"tile far wider than the picture", OnePage(giantTile)},
        {"fax page of three 8-bit samples", OnePage(colourFax)},
        {"row longer than 64 bits can count", OnePage(endlessRow)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTiffRead read(c.bytes);
        EXPECT_TRUE(read.aborting);
    }
}

TEST(TiffStructure, TileRowsCountAgainstTheFileData) {
    // A one-pixel picture in a tile 65,537 pixels wide of 2,000 samples: every tile row holds
    // 131 MB, which a few bytes of LZW cannot carry.
    TTiffPage page = TTiffPage::Picture(1, 1, 2000, 8, 5, 1, {0x80, 0x00, 0x40});
    page.Long(322, {65537}).Long(323, {1});
    page.tiles = true;
    TTiffRead read(OnePage(page));
    EXPECT_TRUE(read.aborting);
    EXPECT_EQ(read.refusal.kind, TSizeRefusalKind::BeyondFileData);
}

TEST(TiffStructure, LzwWithoutADecoderFails) {
    // Both the global DefaultTiffLzwDecoder and the record's TiffLzwDecoder are cleared, so no LZW
    // decoder is available. The global is restored before the check so later tests keep it.
    const TTiffLzwDecoder saved = DefaultTiffLzwDecoder;
    DefaultTiffLzwDecoder = nullptr;
    TTiffRead read;
    read.params.TiffLzwDecoder = nullptr;
    read.Run(OnePage(TTiffPage::Picture(1, 1, 1, 8, 5, 1, {0x80, 0x00, 0x40})));
    DefaultTiffLzwDecoder = saved;
    EXPECT_TRUE(read.aborting);
}

TEST(TiffStructure, StreamTestsRecogniseHeadersAndCameraFiles) {
    const auto good = OnePage(TTiffPage::Picture(2, 2, 1, 8, 1, 1, {1, 2, 3, 4}));
    TMemoryStream stream = testing::StreamOf(good);
    EXPECT_TRUE(IsTiffStream(stream));
    EXPECT_FALSE(IsCameraRawTiff(stream));
    // Both stream tests must leave the position back at 0.
    EXPECT_EQ(stream.Position(), 0);
    TTiffPage dng = TTiffPage::Picture(2, 2, 1, 8, 1, 1, {1, 2, 3, 4});
    // Tag 50706 (DNGVersion), type 1 (BYTE), count 4: its presence marks the file as camera raw.
    dng.Bytes(50706, 1, {1, 4, 0, 0});
    TMemoryStream raw = testing::StreamOf(OnePage(dng));
    EXPECT_TRUE(IsCameraRawTiff(raw));
    // A valid 'II' 42 header whose first directory offset, 200, lies past the nine-byte stream.
    TMemoryStream notTiff = testing::StreamOf({'I', 'I', 42, 0, 200, 0, 0, 0, 0});
    EXPECT_FALSE(IsTiffStream(notTiff));
}

// --- sample conversion -----------------------------------------------------------------------

TEST(TiffSamples, WhiteIsZeroGrey) {
    // Photometric 0 is WhiteIsZero. Stored 0 becomes 255 and 200 becomes 55, both in RGB and in
    // native 8-bit grey.
    const auto bytes = OnePage(TTiffPage::Picture(2, 1, 1, 8, 1, 0, {0, 200}));
    TTiffRead rgb(bytes);
    EXPECT_EQ(rgb.bitmap.PixelFormat(), ie24RGB);
    EXPECT_EQ(rgb.bitmap.Pixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(rgb.bitmap.Pixels_ie24RGB(1, 0), (TRGB{55, 55, 55}));
    TTiffRead grey(bytes, true);
    EXPECT_EQ(grey.bitmap.PixelFormat(), ie8g);
    EXPECT_EQ(grey.bitmap.Pixels_ie8(0, 0), 255);
    EXPECT_EQ(grey.bitmap.Pixels_ie8(1, 0), 55);
}

TEST(TiffSamples, NarrowGreyIsScaled) {
    struct TCase {
        uint32_t bits;
        std::vector<uint8_t> row;
        std::vector<uint8_t> expected;
    };
    // The 4-bit bytes 0xF1, 0x80 hold 15, 1, 8, scaled × 17 to 255, 17, 136, and the 2-bit samples
    // 3, 1, 2, 0 are scaled × 85. The 7-bit samples are only doubled, so 127 gives 254, not 255.
    const TCase cases[] = {
        {4, {0xF1, 0x80}, {255, 17, 136}},
        {2, {0b11'01'10'00}, {255, 85, 170, 0}},
        // 7-bit samples 127, 1, 64 then padding
        {7, {0b1111111'0, 0b000001'10, 0b00000'000}, {254, 2, 128}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto width = static_cast<uint32_t>(c.expected.size());
        TTiffRead read(OnePage(TTiffPage::Picture(width, 1, 1, c.bits, 1, 1, c.row)));
        ASSERT_FALSE(read.aborting);
        for (uint32_t x = 0; x < width; ++x)
            EXPECT_EQ(read.bitmap.Pixels_ie24RGB(static_cast<int>(x), 0).g, c.expected[x]) << x;
    }
}

TEST(TiffSamples, OneBitPaletteIsUnpacked) {
    // With 1 bit, the map has two entries per channel: reds 0, 255, greens 0, 255, blues 0, 0. The
    // three pixels of 0b010 take entries 0, 1, 0.
    std::vector<uint32_t> map = {0, 255, 0, 255, 0, 0};  // entry 0 black, entry 1 yellow
    TTiffPage page = TTiffPage::Picture(3, 1, 1, 1, 1, 3, {0b010'00000});
    page.Short(320, map);
    TTiffRead read(OnePage(page));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{0, 255, 255}));
}

TEST(TiffSamples, AlphaSamples) {
    // RGBA with opaque alpha still hands an alpha mask over.
    TTiffRead opaque(OnePage(TTiffPage::Picture(1, 1, 4, 8, 1, 2, {1, 2, 3, 255})));
    ASSERT_TRUE(opaque.options.alphaMask);
    EXPECT_EQ(opaque.options.alphaMask->Pixel(0, 0), 255);
    EXPECT_EQ(opaque.bitmap.Pixels_ie24RGB(0, 0), (TRGB{3, 2, 1}));

    // Premultiplied colours are divided by their alpha.
    TTiffPage premultiplied = TTiffPage::Picture(1, 1, 5, 8, 1, 2, {100, 50, 0, 128, 9});
    // Tag 338 (ExtraSamples) {1, 0}: sample four is associated alpha and sample five is skipped.
    // 100 × 255 / 128 = 199.2 and 50 × 255 / 128 = 99.6 both truncate, giving red 199 and green
    // 99.
    premultiplied.Short(338, {1, 0});
    TTiffRead associated(OnePage(premultiplied));
    EXPECT_EQ(associated.bitmap.Pixels_ie24RGB(0, 0), (TRGB{0, 99, 199}));
    ASSERT_TRUE(associated.options.alphaMask);
    EXPECT_EQ(associated.options.alphaMask->Pixel(0, 0), 128);

    // Ignored alpha: the fourth sample is dropped, not read as the next pixel's red.
    TTiffRead ignored;
    // ignoreAlpha must be set on options before Run.
    ignored.options.ignoreAlpha = true;
    ignored.Run(OnePage(TTiffPage::Picture(2, 1, 4, 8, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_FALSE(ignored.options.alphaMask);
    EXPECT_EQ(ignored.bitmap.Pixels_ie24RGB(1, 0), (TRGB{7, 6, 5}));

    // Grey with alpha.
    TTiffRead greyAlpha(OnePage(TTiffPage::Picture(1, 1, 2, 8, 1, 1, {90, 30})));
    EXPECT_EQ(greyAlpha.bitmap.Pixels_ie24RGB(0, 0), (TRGB{90, 90, 90}));
    EXPECT_EQ(greyAlpha.options.alphaMask->Pixel(0, 0), 30);
}

TEST(TiffSamples, TiledAlphaLandsWithItsColour) {
    TTiffPage page;
    // A 20 × 1 RGBA picture across two 16 × 16 tiles, with ExtraSamples 2 (unassociated alpha).
    // Tile t stores alpha t × 100 + x in its top row, so picture x 17 is column 1 of tile 1 and
    // reads 101.
    page.Long(256, {20}).Long(257, {1}).Short(277, {4}).Short(258, {8, 8, 8, 8});
    page.Short(259, {1}).Short(262, {2}).Short(322, {16}).Short(323, {16}).Short(338, {2});
    page.tiles = true;
    for (uint8_t t = 0; t < 2; ++t) {
        std::vector<uint8_t> tile(16 * 16 * 4, 0);
        for (int x = 0; x < 16; ++x) tile[x * 4 + 3] = static_cast<uint8_t>(t * 100 + x);
        page.strips.push_back(tile);
    }
    TTiffRead read(OnePage(page));
    ASSERT_TRUE(read.options.alphaMask);
    EXPECT_EQ(read.options.alphaMask->Pixel(3, 0), 3);
    EXPECT_EQ(read.options.alphaMask->Pixel(17, 0), 101);
}

TEST(TiffSamples, SixteenBitGrey) {
    // Writes one 16-bit sample in little-endian order, the builder's order when big is not asked
    // for.
    const auto le = [](uint16_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    };
    TTiffPage plain = TTiffPage::Picture(1, 1, 1, 16, 1, 1, le(0x1234));
    // Narrowing 16 bits to 8 keeps the high byte, 0x12; native mode keeps ieGray16 with the full
    // 0x1234.
    EXPECT_EQ(TTiffRead(OnePage(plain)).bitmap.Pixels_ie24RGB(0, 0).g, 0x12);
    TTiffRead native(OnePage(plain), true);
    EXPECT_EQ(native.bitmap.PixelFormat(), ieGray16);
    EXPECT_EQ(native.bitmap.Pixels_ieGray16(0, 0), 0x1234);
    TTiffPage twelveBit = TTiffPage::Picture(1, 1, 1, 16, 1, 1, le(4095));
    // With this Software (tag 305) string the samples are taken as 12-bit, so 4095 is full scale
    // and gives 255.
    twelveBit.Ascii(305, "Look@Molli v1.1 build 3");
    EXPECT_EQ(TTiffRead(OnePage(twelveBit)).bitmap.Pixels_ie24RGB(0, 0).g, 255);
}

TEST(TiffSamples, RgbOf555AndSixteenBitsInBothOrders) {
    for (const bool big : {false, true}) {
        // A 5-5-5 word of red 31, green 1, blue 2, each × 8, gives 248, 8, 16, braced blue first
        // as {16, 8, 248}. The word is written in the file's own byte order.
        const uint16_t v = (31 << 10) | (1 << 5) | 2;
        std::vector<uint8_t> word = big ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)}
                                        : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
        TTiffRead packed(OnePage(TTiffPage::Picture(1, 1, 1, 16, 1, 2, word), big));
        EXPECT_EQ(packed.bitmap.Pixels_ie24RGB(0, 0), (TRGB{16, 8, 248}));
        std::vector<uint8_t> rgb48 = big ? std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}
                                         : std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
        // 16-bit RGB stays ieRGB48 in native mode. Narrowed, it keeps each high byte: 0x12, 0x56,
        // 0x9A.
        TTiffRead wide(OnePage(TTiffPage::Picture(1, 1, 3, 16, 1, 2, rgb48), big), true);
        EXPECT_EQ(wide.bitmap.Pixels_ieRGB48(0, 0), (TRGB48{0x1234, 0x5678, 0x9ABC}));
        TTiffRead narrow(OnePage(TTiffPage::Picture(1, 1, 3, 16, 1, 2, rgb48), big));
        EXPECT_EQ(narrow.bitmap.Pixels_ie24RGB(0, 0), (TRGB{0x9A, 0x56, 0x12}));
    }
}

TEST(TiffSamples, CmykWithoutInkIsWhite) {
    // Photometric 5 (separated): no ink reads as white. The native ieCMYK bitmap holds each ink
    // inverted, 255 for none.
    const auto bytes = OnePage(TTiffPage::Picture(1, 1, 4, 8, 1, 5, {0, 0, 0, 0}));
    EXPECT_EQ(TTiffRead(bytes).bitmap.Pixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
    TTiffRead native(bytes, true);
    EXPECT_EQ(native.bitmap.PixelFormat(), ieCMYK);
    EXPECT_EQ(native.bitmap.Pixels_ieCMYK(0, 0), (TCMYK{255, 255, 255, 255}));
}

TEST(TiffSamples, LabAndSubsampledYCbCr) {
    // Photometric 8 (CIELab): L 255 with a and b at 0 is white.
    TTiffRead lab(OnePage(TTiffPage::Picture(1, 1, 3, 8, 1, 8, {255, 0, 0})));
    EXPECT_EQ(lab.bitmap.Pixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
    // Odd width: the last unit holds one pixel and its padding.
    TTiffPage ycc = TTiffPage::Picture(3, 1, 3, 8, 1, 6, {100, 200, 128, 128, 50, 0, 128, 228});
    ycc.Short(530, {2, 1});
    TTiffRead read(OnePage(ycc));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{100, 100, 100}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{200, 200, 200}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(2, 0), (TRGB{50, 0, 190}));
}

TEST(TiffSamples, BilevelInversion) {
    // 0b0101'0000 as stored; WhiteIsZero uncompressed is inverted, BlackIsZero is not.
    for (const uint32_t photometric : {0u, 1u, 2u}) {
        // Four stored pixels 0101 read inverted as 1010, 0xA0 in the top nibble. Only that nibble
        // is compared because the rest of the byte is padding.
        TTiffRead read(OnePage(TTiffPage::Picture(4, 1, 1, 1, 1, photometric, {0x50})));
        ASSERT_EQ(read.bitmap.PixelFormat(), ie1g);
        const bool inverted = photometric != 1;  // RGB bilevel counts as WhiteIsZero
        EXPECT_EQ(read.bitmap.ScanRow(0)[0] & 0xF0, inverted ? 0xA0 : 0x50) << photometric;
    }
}

TEST(TiffMetadata, ExifBlockInMemoryGivesFieldsAndThumbnail) {
    TTiffBuilder builder;
    // IFD0 carries orientation, make and model. The thumbnail page follows, then the EXIF and GPS
    // directories.
    TTiffPage ifd0;
    ifd0.Short(274, {3}).Ascii(271, "Camera Maker").Ascii(272, "Model 7");
    TTiffPage exif;
    exif.Rational(33434, 1, 60).Short(34855, {400}).Bytes(36864, 7, {'0', '2', '3', '0'});
    TTiffPage gps;
    gps.Bytes(0, 1, {2, 2, 0, 0}).Ascii(1, "N");
    TTiffPage thumbnail = TTiffPage::Picture(2, 1, 3, 8, 1, 2, {1, 2, 3, 4, 5, 6});
    builder.pages = {ifd0, thumbnail, exif, gps};
    builder.Build();
    // IFD0 points at the EXIF and GPS directories (pages 2 and 3) and on to the thumbnail only.
    builder.pages[0]
        .Long(34665, {builder.directoryOffsets[2]})
        .Long(34853, {builder.directoryOffsets[3]});
    // Adding the two pointer tags can move the later directories, so the build runs once more and
    // the pointers are set again from the new offsets before the last build.
    builder.Build();
    builder.pages[0]
        .Long(34665, {builder.directoryOffsets[2]})
        .Long(34853, {builder.directoryOffsets[3]});
    // The thumbnail page ends the chain. The EXIF and GPS directories are then reached only
    // through their pointer tags, and ImageCount counts 2.
    builder.nextOffsetOverride[1] = 0;
    std::vector<uint8_t> block = builder.Build();

    TIEBitmap none;
    TIOParamsVals fields;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TTiffReadOptions headerOnly;
    headerOnly.headerOnly = true;
    // ReadTiffBlock reads bytes held in memory and reports failure through the progress record's
    // aborting flag, which is reset before the second pass.
    ReadTiffBlock(block, none, fields, progress, headerOnly);
    // IFD0 of an EXIF block has no size of its own: the pass ends failed, its fields read.
    EXPECT_TRUE(aborting);
    EXPECT_TRUE(fields.HasExif);
    EXPECT_EQ(fields.ExifMake, "Camera Maker");
    EXPECT_EQ(fields.ExifOrientation(), 3);
    EXPECT_DOUBLE_EQ(fields.ExifExposureTime, 1.0 / 60);
    EXPECT_EQ(fields.ExifISOSpeedRatings[0], 400);
    // Tag 36864 holds four bytes of type 7 (UNDEFINED), read as the string "0230".
    EXPECT_EQ(fields.ExifExifVersion, "0230");
    EXPECT_EQ(fields.ExifGPSVersionID, "2.2.0.0");
    EXPECT_EQ(fields.ExifGPSLatitudeRef, "N");
    EXPECT_EQ(fields.ExifGPSAltitudeRef, "");
    EXPECT_EQ(fields.ImageCount(), 2);

    aborting = false;
    TIEBitmap thumb;
    TIOParamsVals thumbParams;
    thumbParams.SetImageIndex(1);
    TTiffReadOptions thumbnailMode;
    thumbnailMode.thumbnail = true;
    // Thumbnail mode on page 1 reads the 2 × 1 RGB picture, whose second pixel 4, 5, 6 braces as
    // {6, 5, 4}.
    ReadTiffBlock(block, thumb, thumbParams, progress, thumbnailMode);
    EXPECT_FALSE(aborting);
    EXPECT_EQ(thumb.Pixels_ie24RGB(1, 0), (TRGB{6, 5, 4}));
}

TEST(TiffMetadata, OldStyleJpegThumbnailIsDecoded) {
    // A camera thumbnail: Compression 6 and the JPEG stream at the strip offset, no byte counts.
    TIEBitmap source(16, 8, ie24RGB);
    source.Fill(0x0000FF);  // red as a colour value
    TIOParamsVals jpegParams;
    TMemoryStream jpeg;
    TProgressRec progress;
    bool aborting = false;
    progress.Aborting = &aborting;
    WriteJpeg(jpeg, source, jpegParams, progress);
    std::vector<uint8_t> stream(static_cast<size_t>(jpeg.Size()));
    std::copy_n(jpeg.Memory(), stream.size(), stream.begin());
    stream.insert(stream.end(), {0x12, 0x34});  // bytes after the end-of-image marker
    // Compression 6 with photometric 6. byteCounts false leaves out StripByteCounts, so the file
    // does not give the stream's length, and two bytes follow its end.
    TTiffPage page = TTiffPage::Picture(16, 8, 3, 8, 6, 6, stream);
    page.byteCounts = false;
    TTiffRead read;
    read.options.thumbnail = true;
    read.Run(OnePage(page));
    ASSERT_FALSE(read.aborting);
    ASSERT_EQ(read.bitmap.Width(), 16);
    const TRGB pixel = read.bitmap.Pixels_ie24RGB(8, 4);
    // JPEG is lossy, so the centre pixel is checked for strong red and little green, not exact
    // values.
    EXPECT_GT(pixel.r, 240);
    EXPECT_LT(pixel.g, 16);
}

TEST(TiffStructure, SubIfdIndexSelectsASubPage) {
    // Tag 330 (SubIFDs) may be typed LONG (4) or IFD (13), and both must reach the sub-page.
    for (const uint16_t type : {uint16_t{4}, uint16_t{13}}) {
        TTiffBuilder builder;
        builder.pages.push_back(TTiffPage::Picture(1, 1, 1, 8, 1, 1, {10}));
        builder.pages.push_back(TTiffPage::Picture(1, 1, 1, 8, 1, 1, {20}));
        builder.Build();
        builder.pages[0].tags[330] = {type, {builder.directoryOffsets[1]}, {}};
        builder.Build();
        // As with the EXIF block, the offset is set after one build and again after the next,
        // since the tag can move the directories.
        builder.pages[0].tags[330] = {type, {builder.directoryOffsets[1]}, {}};
        // Page 0 ends the chain, so page 1 can be reached only as a sub-page. TiffSubIfdIndex 0
        // selects it, and its pixel 20 is read.
        builder.nextOffsetOverride[0] = 0;
        TTiffRead read;
        read.params.TiffSubIfdIndex = 0;
        read.Run(builder.Build(), true);
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.bitmap.Pixels_ie8(0, 0), 20) << type;
    }
}

TEST(TiffMetadata, ThumbnailAbove400PixelsFails) {
    TTiffRead read;
    read.options.thumbnail = true;
    // Thumbnail mode refuses a picture 401 pixels wide, one past 400.
    read.Run(OnePage(TTiffPage::Picture(401, 1, 1, 8, 1, 1, std::vector<uint8_t>(401, 0))));
    EXPECT_TRUE(read.aborting);
}

}  // namespace
}  // namespace velkaro
