/*
 * Checks the TGA reader on files built in memory and on fixture files. Each case makes a file with
 * TgaBytes, which takes named header fields, then the colour map bytes, the pixel bytes and an
 * optional image ID string. TTgaRead runs the reader over those bytes. It leaves the bitmap, the
 * parameter record, the aborting flag and any alpha mask in options for the asserts. The cases
 * cover row and pixel order, run-length packets, 16-bit and bilevel pixels, when an alpha mask is
 * kept, colour maps that fit or do not fit, the extension area, header-only reads, data that end
 * early, and headers that must be refused.
 */
#include "formats/tga/tga.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ppm_file.h"
#include "support/tga_files.h"

namespace velkaro {
namespace {

using testing::TgaBytes;
using testing::TgaPixel;
using testing::TTgaRead;
using testing::TTgaSpec;

// Each fixture has a .tga file and a .ppm of its expected colours under VELKARO_TEST_DATA/tga,
// plus an .alpha.ppm when its alpha is checked.
TEST(TgaYardstick, FixturesDecodeAsTheReferenceDecoderDoes) {
    for (const char* name :
         {"rgb24", "rgb24_rle_topdown", "rgb24_righttoleft", "rgba32", "rgba32_rle", "grey8",
          "grey8_rle", "palette8", "palette8_rle", "bilevel"}) {
        // SCOPED_TRACE puts the fixture name into every failure message from this iteration.
        SCOPED_TRACE(name);
        const std::string base = std::string(VELKARO_TEST_DATA) + "/tga/" + name;
        const testing::TPpmPicture expected = testing::ReadPpm(base + ".ppm");
        // An alpha reference of width 0 means the fixture has no alpha to check, and the reader
        // must then report no mask.
        const testing::TPpmPicture alpha = testing::ReadPpm(base + ".alpha.ppm");
        // A reference width of 0 would leave the pixel loops with nothing to compare.
        ASSERT_GT(expected.width, 0);
        TTgaRead read(testing::FileBytes(base + ".tga"));
        ASSERT_FALSE(read.aborting);
        ASSERT_EQ(read.bitmap.Width(), expected.width);
        ASSERT_EQ(read.bitmap.Height(), expected.height);
        ASSERT_EQ(read.HasMask(), alpha.width > 0);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                // ASSERT rather than EXPECT stops at the first differing pixel, with its
                // coordinates streamed into the message.
                ASSERT_EQ(testing::DecodedColour(read.bitmap, x, y), expected.At(x, y))
                    << x << "," << y;
                if (alpha.width > 0) {
                    // The mask value is compared with the red channel of the alpha reference.
                    ASSERT_EQ(read.options.alphaMask->Pixel(x, y), alpha.At(x, y).r)
                        << x << "," << y;
                }
            }
        }
    }
}

// Pixels 1, 2 in the first stored row and 3, 4 in the second, as grey levels 10 to 40.
struct OrderCase {
    // Becomes the test instance suffix through the name lambda below.
    const char* name;
    // Bits per pixel: 24, 32 or 16 in the instances below.
    uint8_t depth;
    // TGA image descriptor: bit 0x10 stores each row right to left and bit 0x20 stores the top row
    // first. With neither bit set, rows run bottom up and left to right.
    uint8_t descriptor;
    std::vector<uint8_t> imageOrder;  // the grey levels of rows 0 and 1 as shown
};

class TgaOrder : public ::testing::TestWithParam<OrderCase> {};

// Grey levels 10, 20, 30, 40 are written in stored order as a 2 × 2 picture. Screen position i (x
// = i % 2, y = i / 2) must then hold c.imageOrder[i]. In BottomUp, the first stored row (10, 20)
// is the bottom row, so screen row 0 holds 30, 40.
TEST_P(TgaOrder, PlacesRowsAndPixels) {
    const OrderCase& c = GetParam();
    std::vector<uint8_t> pixels;
    for (uint8_t level : {10, 20, 30, 40}) {
        // The level is passed again as the alpha value. Only a 32-bit pixel keeps it, so there the
        // mask must follow each pixel to its screen place.
        const std::vector<uint8_t> p = TgaPixel(TRGB{level, level, level}, c.depth, level);
        pixels.insert(pixels.end(), p.begin(), p.end());
    }
    // The map is empty; header fields not named take TgaBytes' defaults.
    TTgaRead read(TgaBytes({.depth = c.depth, .width = 2, .height = 2, .descriptor = c.descriptor},
                           {}, pixels));
    ASSERT_FALSE(read.aborting);
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2, y = i / 2;
        // 16 bits keep 5 bits of each channel
        const uint8_t level = c.depth == 16 ? c.imageOrder[i] & 0xF8 : c.imageOrder[i];
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(x, y), (TRGB{level, level, level})) << x << "," << y;
        if (c.depth == 32) {
            EXPECT_EQ(read.options.alphaMask->Pixel(x, y), c.imageOrder[i]);
        }
    }
}

// With both bits, each stored row (10, 20) and (30, 40) is mirrored in place, giving 20, 10 over
// 40, 30.
INSTANTIATE_TEST_SUITE_P(
    Tga, TgaOrder,
    ::testing::Values(OrderCase{"BottomUp", 24, 0x00, {30, 40, 10, 20}},
                      OrderCase{"TopDown", 24, 0x20, {10, 20, 30, 40}},
                      OrderCase{"RightToLeftBottomUp", 24, 0x10, {40, 30, 20, 10}},
                      OrderCase{"RightToLeftTopDown", 24, 0x30, {20, 10, 40, 30}},
                      // alpha moves with its pixel
                      OrderCase{"RightToLeft32", 32, 0x30, {20, 10, 40, 30}},
                      // 16-bit rows are mirrored too
                      OrderCase{"RightToLeft16", 16, 0x30, {20, 10, 40, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tga, RightToLeftBilevelRowsAreMirrored) {
    // 10 pixels: 1100000001 stored right to left is 1000000011 on screen.
    TTgaRead read(
        TgaBytes({.imageType = 3, .depth = 1, .width = 10, .descriptor = 0x10}, {}, {0xC0, 0x40}));
    // Depth 1 with image type 3 gives an ie1g bitmap. The ten pixels take two bytes, and the last
    // six bits of 0x40 are padding.
    ASSERT_EQ(read.bitmap.PixelFormat(), ie1g);
    const bool expected[10] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(read.bitmap.Pixels_ie1g(x, 0), expected[x]) << x;
}

// A packet header with its high bit set repeats one value (low seven bits + 1) times, so 0x82
// gives three 0xF0 bytes; 0x00 is a raw packet of one. At depth 1 each packet value is a whole
// byte of eight pixels.
TEST(Tga, RunLengthBilevelRowsRepeatWholeBytes) {
    // A run of three 0xF0 bytes (a row and a half), then a raw 0x0F.
    TTgaRead read(TgaBytes({.imageType = 11, .depth = 1, .width = 16, .height = 2}, {},
                           {0x82, 0xF0, 0x00, 0x0F}));
    ASSERT_FALSE(read.aborting);
    // Rows are stored bottom up. The bytes F0 F0 form the first stored row, shown as row 1; F0 0F
    // form row 0.
    const std::string rows[2] = {"1111000000001111", "1111000011110000"};  // top row first
    for (int y = 0; y < 2; ++y) {
        std::string shown;
        for (int x = 0; x < 16; ++x) shown += read.bitmap.Pixels_ie1g(x, y) ? '1' : '0';
        EXPECT_EQ(shown, rows[y]) << y;
    }
}

TEST(Tga, RunPacketGoesOnIntoTheNextRow) {
    // Width 4: a raw packet of 2 pixels, then a run of 5 (2 here, 3 in the next row), then 1.
    std::vector<uint8_t> data = {0x01, 1, 1, 1, 2, 2, 2, 0x84, 9, 9, 9, 0x00, 7, 7, 7};
    TTgaRead read(
        TgaBytes({.imageType = 10, .width = 4, .height = 2, .descriptor = 0x20}, {}, data));
    ASSERT_FALSE(read.aborting);
    const uint8_t expected[8] = {1, 2, 9, 9, 9, 9, 9, 7};
    // Each pixel has three equal bytes, so checking green alone is enough.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read.bitmap.Pixels_ie24RGB(i % 4, i / 4).g, expected[i]);
}

TEST(Tga, SixteenBitWhiteIsFiveBitsTimesEight) {
    // The two bytes form 0x7FFF little endian, fifteen set bits. Each 5-bit channel is therefore
    // 31, widened as 31 × 8 = 248 rather than to 255.
    TTgaRead read(TgaBytes({.depth = 16}, {}, {0xFF, 0x7F}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{248, 248, 248}));
    // The record reports the stored layout (5 bits, 3 samples), not the 24-bit bitmap.
    EXPECT_EQ(read.params.BitsPerSample, 5);
    EXPECT_EQ(read.params.SamplesPerPixel, 3);
}

struct AlphaCase {
    const char* name;
    std::vector<uint8_t> alphas;  // of a 2 × 1 32-bit picture
    // Passed as TTgaRead's third argument.
    bool ignoreAlpha;
    // Whether read.HasMask() must be true after the read.
    bool maskExpected;
};

class TgaAlpha : public ::testing::TestWithParam<AlphaCase> {};

// The mask is dropped when every alpha is zero or alpha is ignored. All255 shows that a fully
// opaque picture still keeps one.
TEST_P(TgaAlpha, KeepsAMaskUnlessEveryValueIsZero) {
    const AlphaCase& c = GetParam();
    std::vector<uint8_t> pixels;
    for (uint8_t a : c.alphas) {
        const std::vector<uint8_t> p = TgaPixel(TRGB{1, 2, 3}, 32, a);
        pixels.insert(pixels.end(), p.begin(), p.end());
    }
    // The second argument is the header-only flag, false here for a full read.
    TTgaRead read(TgaBytes({.depth = 32, .width = 2}, {}, pixels), false, c.ignoreAlpha);
    ASSERT_EQ(read.HasMask(), c.maskExpected);
    // Pixel 1's colour is checked in every case, so dropping or ignoring alpha must not shift the
    // colour bytes.
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{1, 2, 3}));
    if (c.maskExpected) {
        EXPECT_EQ(read.options.alphaMask->Pixel(0, 0), c.alphas[0]);
        EXPECT_EQ(read.options.alphaMask->Pixel(1, 0), c.alphas[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Tga, TgaAlpha,
                         ::testing::Values(AlphaCase{"AllZero", {0, 0}, false, false},
                                           AlphaCase{"All255", {255, 255}, false, true},
                                           AlphaCase{"Mixed", {0, 128}, false, true},
                                           AlphaCase{"Ignored", {0, 128}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tga, EightBitsWith32BitMapTakeAlphaFromTheEntries) {
    // Two 32-bit map entries in stored order: entry 0 is 10, 20, 30 with alpha 0, and entry 1 is
    // 40, 50, 60 with alpha 200.
    const std::vector<uint8_t> map = {10, 20, 30, 0, 40, 50, 60, 200};
    // Pixel 0 uses entry 1 and pixel 1 uses entry 0. The mask thus takes 200 then 0 from the
    // entries, and one non-zero alpha is enough to keep it.
    TTgaRead read(TgaBytes({.imageType = 1,
                            .depth = 8,
                            .width = 2,
                            .mapType = 1,
                            .mapFirst = 0,
                            .mapLength = 2,
                            .mapEntryBits = 32},
                           map, {1, 0}));
    ASSERT_TRUE(read.HasMask());
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{40, 50, 60}));
    EXPECT_EQ(read.options.alphaMask->Pixel(0, 0), 200);
    EXPECT_EQ(read.options.alphaMask->Pixel(1, 0), 0);
    // With a colour map, TgaGrayscale stays false even at 8 bits, and PaletteCount equals the map
    // length.
    EXPECT_FALSE(read.params.TgaGrayscale);
    EXPECT_EQ(read.params.PaletteCount(), 2);
}

TEST(Tga, EightBitsWithoutMapAreGrey) {
    // Image type 3 without a map: each byte becomes an equal grey, reported as one 8-bit sample.
    TTgaRead read(TgaBytes({.imageType = 3, .depth = 8, .width = 2}, {}, {0, 77}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{77, 77, 77}));
    EXPECT_TRUE(read.params.TgaGrayscale);
    EXPECT_EQ(read.params.BitsPerSample, 8);
    EXPECT_EQ(read.params.SamplesPerPixel, 1);
}

TEST(Tga, FullMapFillsThePalette) {
    std::vector<uint8_t> map;
    // Entry i stores i, 255 - i, 7. So entry 3 is 3, 252, 7, and pixel value 200 gives 200, 55, 7.
    for (int i = 0; i < 256; ++i) map.insert(map.end(), {uint8_t(i), uint8_t(255 - i), 7});
    TTgaRead read(
        TgaBytes({.imageType = 1, .depth = 8, .mapType = 1, .mapLength = 256, .mapEntryBits = 24},
                 map, {200}));
    ASSERT_EQ(read.params.PaletteCount(), 256);
    EXPECT_EQ(read.params.Palette[3], (TRGB{3, 252, 7}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{200, 55, 7}));
}

// Maps that do not fit the table, or whose entries have no colours: the entries are passed
// over and the pixels found behind them.
TEST(Tga, OddMapsArePassedOver) {
    // Ten entries starting at 250 reach past entry 255. The read must not abort and must still
    // find the pixels behind all 30 map bytes.
    std::vector<uint8_t> beyond;
    for (int i = 0; i < 10; ++i) beyond.insert(beyond.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    TTgaRead wide(TgaBytes({.imageType = 1,
                            .depth = 8,
                            .width = 2,
                            .mapType = 1,
                            .mapFirst = 250,
                            .mapLength = 10,
                            .mapEntryBits = 24},
                           beyond, {255, 0}));
    ASSERT_FALSE(wide.aborting);
    EXPECT_EQ(wide.bitmap.Pixels_ie24RGB(0, 0), (TRGB{5, 5, 5}));  // entry 255 is map entry 5
    EXPECT_EQ(wide.params.PaletteCount(), 10);

    // A map of 8-bit entries on a 24-bit true-colour picture. Its three bytes are skipped, so the
    // pixel is 4, 5, 6 and not the map bytes.
    TTgaRead eightBit(TgaBytes({.depth = 24, .mapType = 1, .mapLength = 3, .mapEntryBits = 8},
                               {1, 2, 3}, {4, 5, 6}));
    ASSERT_FALSE(eightBit.aborting);
    EXPECT_EQ(eightBit.bitmap.Pixels_ie24RGB(0, 0), (TRGB{4, 5, 6}));
}

// Appends a 495-byte extension area and then the footer. The footer's first four bytes hold the
// area's offset, the next four stay zero, and an 18-byte signature with its closing NUL ends the
// file.
std::vector<uint8_t> WithExtension(std::vector<uint8_t> file, uint16_t month, uint16_t day,
                                   uint16_t year) {
    const auto offset = static_cast<uint32_t>(file.size());
    std::vector<uint8_t> area(495, 0);
    // Offsets within the area: the author name at 2 and the date and time at 367. The date is six
    // little-endian 16-bit words: month, day, year, hour, minute, second. The job name is at 379,
    // the key colour at 471, the aspect ratio at 474 and 476, and gamma at 478 and 480.
    std::copy_n("Ann Author", 10, area.begin() + 2);
    const uint16_t date[6] = {month, day, year, 13, 14, 15};
    for (int i = 0; i < 6; ++i) {
        area[367 + 2 * i] = static_cast<uint8_t>(date[i]);
        area[368 + 2 * i] = static_cast<uint8_t>(date[i] >> 8);
    }
    std::copy_n("The job", 7, area.begin() + 379);
    area[471] = 1, area[472] = 2, area[473] = 3;                  // key colour red, green, blue
    area[474] = 3, area[476] = 2, area[478] = 10, area[480] = 4;  // 3/2 and 10/4
    file.insert(file.end(), area.begin(), area.end());
    // Only the low two bytes of the offset are filled, enough for the small files built here.
    const std::vector<uint8_t> footer = {uint8_t(offset), uint8_t(offset >> 8), 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), footer.begin(), footer.end());
    const char signature[18] = "TRUEVISION-XFILE.";
    file.insert(file.end(), signature, signature + 18);
    return file;
}

TEST(Tga, ExtensionAreaFillsTheTextDateColourAndRatios) {
    // The fourth argument is the image ID. "ab\0" keeps its embedded NUL and must reach
    // TgaDescription byte for byte.
    const std::vector<uint8_t> plain = TgaBytes({}, {}, {1, 2, 3}, std::string("ab\0", 3));
    TTgaRead read(WithExtension(plain, 7, 4, 2003));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.params.TgaAuthor, "Ann Author");
    EXPECT_EQ(read.params.TgaName, "The job");
    EXPECT_EQ(read.params.TgaDescription, std::string("ab\0", 3));
    EXPECT_EQ(read.params.TgaDate, (TIEDateTime{2003, 7, 4, 13, 14, 15}));
    // TRGB braces follow the struct's member order, so red 1, green 2, blue 3 compares as TRGB{3,
    // 2, 1}.
    EXPECT_EQ(read.params.TgaBackground, (TRGB{3, 2, 1}));
    // Each ratio is numerator over denominator: 3 / 2 = 1.5 and 10 / 4 = 2.5.
    EXPECT_DOUBLE_EQ(read.params.TgaAspectRatio, 1.5);
    EXPECT_DOUBLE_EQ(read.params.TgaGamma, 2.5);

    TTgaRead leap(WithExtension(plain, 2, 29, 2001));  // no such day
    // An impossible date is replaced with today's date rather than kept.
    EXPECT_EQ(leap.params.TgaDate, TIEDateTime::Today());
    // Without a footer no extension is read. The author stays empty and gamma falls back to 2.2.
    TTgaRead none(plain);
    EXPECT_EQ(none.params.TgaAuthor, "");
    EXPECT_DOUBLE_EQ(none.params.TgaGamma, 2.2);
}

TEST(Tga, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    // Image type 10 marks the picture compressed. No pixel data are given, and header-only mode
    // must not need any or allocate the bitmap.
    TTgaRead read(
        TgaBytes({.imageType = 10, .width = 300, .height = 200, .xOrigin = 5, .yOrigin = 6}, {}, {},
                 "name"),
        /*headerOnly=*/true);
    EXPECT_FALSE(read.aborting);
    EXPECT_EQ(read.params.Width, 300);
    EXPECT_EQ(read.params.StoredHeight, 200);
    EXPECT_EQ(read.params.TgaXPosition, 5);
    EXPECT_EQ(read.params.TgaYPosition, 6);
    EXPECT_TRUE(read.params.TgaCompressed);
    EXPECT_EQ(read.params.TgaDescription, "name");
    EXPECT_EQ(read.bitmap.Width(), 0);
}

TEST(Tga, FourBitPicturesStayBlack) {
    // A 4-bit colour-mapped picture without a map is read without aborting, but its pixels stay
    // black.
    TTgaRead read(TgaBytes({.imageType = 1, .depth = 4, .width = 2}, {}, {0x12}));
    EXPECT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{0, 0, 0}));
}

TEST(Tga, DataEndLeavesTheRestBlack) {
    // Three rows stored top down; the data end in the middle of the second.
    TTgaRead read(TgaBytes({.imageType = 10, .width = 2, .height = 3, .descriptor = 0x20}, {},
                           {0x81, 5, 5, 5, 0x01, 6, 6, 6}));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{5, 5, 5}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 1), (TRGB{6, 6, 6}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 1), (TRGB{0, 0, 0}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 2), (TRGB{0, 0, 0}));
}

struct RefusedCase {
    const char* name;
    std::vector<uint8_t> file;
};

class TgaRefused : public ::testing::TestWithParam<RefusedCase> {};

// Every file here must set aborting before a bitmap is allocated, so the width stays 0.
TEST_P(TgaRefused, AbortsWithoutAllocating) {
    TTgaRead read(GetParam().file);
    EXPECT_TRUE(read.aborting);
    EXPECT_EQ(read.bitmap.Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tga, TgaRefused,
    ::testing::Values(RefusedCase{"ImageType", TgaBytes({.imageType = 4}, {}, {1, 2, 3})},
                      RefusedCase{"Depth", TgaBytes({.depth = 15}, {}, {1, 2})},
                      RefusedCase{"ZeroWidth", TgaBytes({.width = 0}, {}, {1, 2, 3})},
                      RefusedCase{"ZeroHeight", TgaBytes({.height = 0}, {}, {1, 2, 3})},
                      RefusedCase{"ShorterThanItsHeader", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
                      // 65535 × 65535 in a 20-byte file
                      RefusedCase{
                          "HugeSizeTinyData",
                          TgaBytes({.imageType = 10, .depth = 8, .width = 65535, .height = 65535},
                                   {}, {0xFF, 0})},
                      RefusedCase{"HugeFourBit",
                                  TgaBytes({.depth = 4, .width = 40000, .height = 40000}, {}, {})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkaro
