/*
 * Tests the PCX reader through TPcxRead on files built by PcxBytes from a TPcxSpec and raw line
 * data. Reference fixtures are compared pixel by pixel with PPM decodes. Parameterised cases map
 * bit and plane layouts to a pixel format and palette size, and trace run-length bytes into rows.
 * Further tests cover data that ends early, uncompressed lines, plane order, resolution defaults,
 * header-only reads, refused headers and sizes, and a stop requested from the progress callback.
 * Most files append a grey long table, so that index i shows as the grey value i.
 */
#include "formats/pcx/pcx.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/pcx_files.h"
#include "support/ppm_file.h"

namespace velkaro {
namespace {

using testing::TPcxSpec;

// Each name has a .pcx and a .ppm in the test data; every pixel must equal the PPM's colour.
TEST(PcxYardstick, FixturesDecodeAsTheReferenceDecoderDoes) {
    for (const char* name : {"bilevel", "grey8", "palette8", "rgb24", "planar16"}) {
        SCOPED_TRACE(name);
        const std::string base = std::string(VELKARO_TEST_DATA) + "/pcx/" + name;
        const testing::TPpmPicture expected = testing::ReadPpm(base + ".ppm");
        ASSERT_GT(expected.width, 0);
        testing::TPcxRead read(testing::FileBytes(base + ".pcx"));
        ASSERT_FALSE(read.aborting);
        ASSERT_EQ(read.bitmap.Width(), expected.width);
        ASSERT_EQ(read.bitmap.Height(), expected.height);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                ASSERT_EQ(testing::DecodedColour(read.bitmap, x, y), expected.At(x, y))
                    << x << "," << y;
            }
        }
    }
}

struct LayoutCase {
    const char* name;
    uint8_t bits;
    uint8_t planes;
    TIEPixelFormat format;
    int32_t bitsPerSample;
    int32_t samplesPerPixel;
    int32_t paletteCount;
};

class PcxLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PcxLayout, SetsFormatSampleFieldsAndPalette) {
    const LayoutCase& c = GetParam();
    // Six bytes per line for five pixels, so one byte per plane line is padding.
    TPcxSpec spec{.width = 5, .height = 2, .bits = c.bits, .planes = c.planes, .bytesPerLine = 6};
    std::vector<uint8_t> file =
        testing::PcxBytes(spec, std::vector<uint8_t>(6 * c.planes * 2, 0x11));
    // The long table gives the 8-bit and 6-bit cases their colours; the expected palette counts
    // show how much of it each layout takes.
    testing::AppendLongTable(file);
    testing::TPcxRead read(file);
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.PixelFormat(), c.format);
    EXPECT_EQ(read.params.BitsPerSample, c.bitsPerSample);
    EXPECT_EQ(read.params.SamplesPerPixel, c.samplesPerPixel);
    EXPECT_EQ(read.params.PaletteCount(), c.paletteCount);
    EXPECT_EQ(read.params.Width, 5);
    EXPECT_EQ(read.params.StoredHeight, 2);
    EXPECT_EQ(read.params.PcxVersion, 5);
}

// One 1-bit plane alone stays bilevel (ie1g); every other layout comes out as ie24RGB. Only the
// three-plane 8-bit and two-plane 8-bit cases report no palette.
INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxLayout,
    ::testing::Values(LayoutCase{"Bilevel", 1, 1, ie1g, 1, 1, 2},
                      LayoutCase{"SixteenColourPlanes", 1, 4, ie24RGB, 4, 1, 16},
                      LayoutCase{"Nibbles", 4, 1, ie24RGB, 4, 1, 16},
                      LayoutCase{"Bytes", 8, 1, ie24RGB, 8, 1, 256},
                      LayoutCase{"TrueColour", 8, 3, ie24RGB, 8, 3, 0},
                      LayoutCase{"TwoBitsUndecoded", 2, 1, ie24RGB, 2, 1, 4},
                      LayoutCase{"SixBitsTakeTheLongTable", 6, 1, ie24RGB, 6, 1, 64},
                      LayoutCase{"TwoPlanesUndecoded", 8, 2, ie24RGB, 8, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pcx, BilevelBitsAreCopiedWhateverTheHeaderTableSays) {
    TPcxSpec spec{.width = 10, .height = 1, .bits = 1, .bytesPerLine = 2};
    // Blue and green entries are set to show they are ignored for a bilevel picture.
    spec.headerTable[0] = TRGB{0, 0, 255};
    spec.headerTable[1] = TRGB{0, 255, 0};
    // 0xA5 0x40 is 10100101 01000000; the first ten bits are the pixels, and the rest of the
    // second byte is padding.
    testing::TPcxRead read(testing::PcxBytes(spec, {0xA5, 0x40}));
    ASSERT_EQ(read.bitmap.PixelFormat(), ie1g);
    const bool expected[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(read.bitmap.Pixels_ie1g(x, 0), expected[x]) << x;
}

TEST(Pcx, OddWidthNibblesUseOnlyTheHighHalfOfTheLastByte) {
    TPcxSpec spec{.width = 3, .height = 1, .bits = 4, .bytesPerLine = 2};
    for (int i = 0; i < 16; ++i)
        spec.headerTable[i] = TRGB{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3)};
    // 0x12 0x3F gives indexes 1, 2, 3; the low nibble F lies past the third pixel and is never
    // used.
    testing::TPcxRead read(testing::PcxBytes(spec, {0x12, 0x3F}));
    // Each pixel is headerTable[index], e.g. index 2 gives (2, 4, 6).
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{2, 4, 6}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(2, 0), (TRGB{3, 6, 9}));
}

// Grey long table: index i is (i, i, i), so pixels show the decoded bytes.
std::vector<uint8_t> GreyBytesFile(uint16_t width, uint16_t height, uint16_t bytesPerLine,
                                   const std::vector<uint8_t>& data, uint8_t encoding = 1) {
    // An encoding of 1 is run-length; the uncompressed test passes 0.
    TPcxSpec spec{
        .width = width, .height = height, .encoding = encoding, .bytesPerLine = bytesPerLine};
    std::vector<uint8_t> file = testing::PcxBytes(spec, data);
    testing::AppendLongTable(file);
    return file;
}

std::vector<uint8_t> GreyRow(TIEBitmap& bitmap, int y) {
    std::vector<uint8_t> values;
    // Green is read because the grey long table makes all three channels equal to the index.
    for (int x = 0; x < bitmap.Width(); ++x) values.push_back(bitmap.Pixels_ie24RGB(x, y).g);
    return values;
}

struct RunCase {
    const char* name;
    uint16_t width;
    uint16_t height;
    uint16_t bytesPerLine;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> rows;
};

class PcxRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(PcxRuns, DecodeToTheseRows) {
    const RunCase& c = GetParam();
    testing::TPcxRead read(GreyBytesFile(c.width, c.height, c.bytesPerLine, c.data));
    ASSERT_FALSE(read.aborting);
    for (int y = 0; y < c.height; ++y) EXPECT_EQ(GreyRow(read.bitmap, y), c.rows[y]) << y;
}

INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxRuns,
    ::testing::Values(
        // 0xC5 0x20 with one byte of room: one 0x20 here, four more in the next line
        RunCase{"RunGoesOnIntoTheNextRow", 3, 2, 3, {1, 2, 0xC5, 0x20}, {{1, 2, 32}, {32, 32, 32}}},
        RunCase{"RunOfZeroWritesNothing", 3, 1, 3, {0xC0, 9, 4, 5, 6}, {{4, 5, 6}}},
        RunCase{"LiteralBelow192", 3, 1, 3, {0xBF, 0xC1, 0xC0, 7}, {{0xBF, 0xC0, 7}}},
        // the padding byte of a 2-byte line for 1 pixel is decoded, then dropped
        RunCase{"PaddingIsSkipped", 1, 2, 2, {0xC4, 9}, {{9}, {9}}},
        // fewer bytes per line than pixels: the rest of each row is index 0
        RunCase{"ShortLines", 4, 2, 2, {1, 2, 3, 4}, {{1, 2, 0, 0}, {3, 4, 0, 0}}},
        RunCase{"NoBytesPerLine", 2, 1, 0, {1, 2}, {{0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The copy of the data ends: a row it cuts short is completed with 0, later rows stay black.
// (Red, green and blue lines, since an 8-bit file's colour table would extend the data.)
TEST(Pcx, DataEndLeavesTheRestBlack) {
    // Three planes per row, each 2 bytes: row 0 takes red 1 2, green 3 4 and blue 5 6.
    TPcxSpec spec{.width = 2, .height = 3, .planes = 3, .bytesPerLine = 2};
    testing::TPcxRead read(testing::PcxBytes(spec, {1, 2, 3, 4, 5, 6, 7, 0xC3}));
    ASSERT_FALSE(read.aborting);
    // TRGB lists blue, green, red, so pixel 1 of row 0 is blue 6, green 4, red 2.
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{6, 4, 2}));
    // Row 1's red line gets 7, then 0xC3 announces a run of three whose value byte is missing.
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 1), (TRGB{0, 0, 7}));  // the run lacks its value
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 1), (TRGB{0, 0, 0}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 2), (TRGB{0, 0, 0}));
}

TEST(Pcx, UncompressedLinesAreCopied) {
    // Three bytes per line for two pixels: 0xC1 is taken as a plain value, and each 99 is padding
    // dropped.
    testing::TPcxRead read(GreyBytesFile(2, 2, 3, {0xC1, 2, 99, 3, 4, 99}, 0));
    EXPECT_EQ(GreyRow(read.bitmap, 0), (std::vector<uint8_t>{0xC1, 2}));
    EXPECT_EQ(GreyRow(read.bitmap, 1), (std::vector<uint8_t>{3, 4}));
}

TEST(Pcx, TrueColourLinesAreRedGreenBlue) {
    TPcxSpec spec{.width = 2, .height = 1, .planes = 3, .bytesPerLine = 2};
    testing::TPcxRead read(testing::PcxBytes(spec, {10, 11, 20, 21, 30, 31}));
    // Planes arrive red, green, blue, while TRGB holds blue first: 10, 20, 30 become {30, 20, 10}.
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{30, 20, 10}));
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{31, 21, 11}));
    EXPECT_EQ(read.params.PaletteCount(), 0);
}

TEST(Pcx, ResolutionZeroTakesTheDefaults) {
    // One zero resolution in X makes both axes take the defaults, even though Y says 150.
    TPcxSpec spec{.width = 1, .height = 1, .dpiX = 0, .dpiY = 150, .bytesPerLine = 1};
    testing::TPcxRead noX(testing::PcxBytes(spec, {0}));
    EXPECT_EQ(noX.params.DpiX(), DefaultDpiX);
    EXPECT_EQ(noX.params.DpiY(), DefaultDpiY);
    spec.dpiX = 150;
    spec.dpiY = 0;
    testing::TPcxRead noY(testing::PcxBytes(spec, {0}));
    EXPECT_EQ(noY.params.DpiX(), 150);
    EXPECT_EQ(noY.params.DpiY(), 0);  // the load frame makes it the default
}

TEST(Pcx, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    TPcxSpec spec{.width = 300, .height = 200, .version = 3, .bytesPerLine = 300};
    // Empty data is enough, since only the header is read.
    testing::TPcxRead read(testing::PcxBytes(spec, {}), /*headerOnly=*/true);
    EXPECT_FALSE(read.aborting);
    EXPECT_EQ(read.params.Width, 300);
    EXPECT_EQ(read.params.Height, 200);
    EXPECT_EQ(read.params.PcxVersion, 3);
    EXPECT_EQ(read.bitmap.Width(), 0);
}

struct RefusedCase {
    const char* name;
    std::vector<uint8_t> file;
    // With headerRefused false the header was accepted, so Width may already be filled.
    bool headerRefused = true;  // else the size was read and found implausible
};

class PcxRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PcxRefused, AbortsWithoutAllocatingOrTouchingTheRecord) {
    testing::TPcxRead read(GetParam().file);
    EXPECT_TRUE(read.aborting);
    EXPECT_EQ(read.bitmap.Width(), 0);
    // A refused header must leave the record untouched, so Width keeps its initial 0.
    if (GetParam().headerRefused) {
        EXPECT_EQ(read.params.Width, 0);
    }
}

std::vector<uint8_t> WithByte(std::vector<uint8_t> file, size_t at, uint8_t value) {
    file[at] = value;
    return file;
}

// A valid 2 × 2 file; each refused case alters one byte of it or cuts it short.
const std::vector<uint8_t> kSmallGood =
    testing::PcxBytes({.width = 2, .height = 2, .bytesPerLine = 2}, {1, 2, 3, 4});

INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxRefused,
    ::testing::Values(
        RefusedCase{"ShorterThanItsHeader",
                    std::vector<uint8_t>(kSmallGood.begin(), kSmallGood.begin() + 100)},
        RefusedCase{"Manufacturer", WithByte(kSmallGood, 0, 11)},
        RefusedCase{"Encoding", WithByte(kSmallGood, 2, 2)},
        RefusedCase{"NineBits", WithByte(kSmallGood, 3, 9)},
        RefusedCase{"LastColumnBeforeFirst", WithByte(kSmallGood, 4, 5)},
        RefusedCase{"LastRowBeforeFirst", WithByte(kSmallGood, 6, 5)},
        // 65535 × 65535 behind a few bytes of data
        RefusedCase{
            "HugeSizeTinyData",
            testing::PcxBytes({.width = 65535, .height = 65535, .bytesPerLine = 65535}, {0xC1, 0}),
            false},
        RefusedCase{"HugeUndecodedLayout",
                    testing::PcxBytes({.width = 40000, .height = 40000, .bits = 2}, {}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pcx, StopsWhenAbortedFromOutsideAndReportsEveryRowBeforeIt) {
    // One pixel wide and 100 rows of uncompressed 7, so each row is one progress step.
    const std::vector<uint8_t> file = GreyBytesFile(1, 100, 1, std::vector<uint8_t>(100, 7), 0);
    testing::TPcxRead whole(file);
    EXPECT_EQ(whole.reports.front(), 0);
    EXPECT_EQ(whole.reports.back(), 99);  // reported before each row is decoded
    // Stopping at 50 percent leaves rows 0 to 49 decoded and row 50 onwards at 0, because the
    // report for row 50 comes before that row is read.
    testing::TPcxRead stopped(file, false, /*stopAtPercent=*/50);
    EXPECT_EQ(stopped.bitmap.Pixels_ie24RGB(0, 49).g, 7);
    EXPECT_EQ(stopped.bitmap.Pixels_ie24RGB(0, 50).g, 0);
}

}  // namespace
}  // namespace velkaro
