/*
 * Checks the ICO and CUR readers by building icon files in memory with BuildIcon, reading them
 * through a TReaderRun and inspecting the bitmap, the alpha mask and the parameter record that
 * come out. Most specs start from Square and then change one field of the directory entry or the
 * bitmap header, so each test isolates one rule. The entry that is read is chosen by
 * params.IconIndex or CursorIndex, while IconSizes and IconBitCounts record the whole directory. A
 * failing input must set aborting and leave any earlier bitmap and mask untouched.
 */
#include "formats/ico/ico.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/icon_builder.h"
#include "support/reader_run.h"

namespace velkaro {
namespace {

using testing::BuildIcon;
using testing::PaddedRows;
using testing::TIconImageSpec;
using testing::TReaderRun;

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

// A 24-bit image of `size` × `size` whose every pixel is (size, size, size).
TIconImageSpec Square(uint8_t size, uint16_t bits = 24) {
    TIconImageSpec spec;
    spec.entryWidth = spec.entryHeight = size;
    spec.bitCountOrHotSpotY = bits;
    spec.headerWidth = size;
    // Icon bitmap headers count the mask rows along with the colour rows, so the header height is
    // twice the image height.
    spec.headerHeight = 2 * size;
    // Colour rows are padded to a multiple of 4 bytes: size 2 gives 6 bytes of pixels, and (6 + 3)
    // / 4 * 4 = 8 bytes per row.
    const size_t rowBytes = (size * 3u + 3) / 4 * 4;
    spec.colourRows.assign(rowBytes * size, size);
    // Four bytes per mask row with every bit clear, so the mask marks no pixel transparent.
    spec.maskRows.assign(4u * size, 0);
    return spec;
}

// IconIndex 1 selects the 32 × 32 entry, but the directory record must still describe all three
// entries.
TEST(IcoReader, IndexPicksTheEntryAndTheDirectoryIsRecorded) {
    TIconImageSpec big = Square(48);
    big.bitCountOrHotSpotY = 0;
    big.colourCount = 16;  // no bit count: the colour count's 4 bits are recorded
    TReaderRun run;
    run.params.IconIndex = 1;
    run.params.IconSizes[5] = {9, 9};
    run.Read(ReadIco, BuildIcon(1, {Square(16), Square(32, 32), big}));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.Width, 32);
    EXPECT_EQ(run.params.Height, 32);
    // The bottom-right pixel carries grey level 32, which shows that the pixels as well as the
    // size come from entry 1.
    EXPECT_EQ(run.Colour(31, 31), (TRGB{32, 32, 32}));
    EXPECT_EQ(run.params.IconSizes[0], (TIEIconSize{16, 16}));
    EXPECT_EQ(run.params.IconSizes[1], (TIEIconSize{32, 32}));
    EXPECT_EQ(run.params.IconSizes[2], (TIEIconSize{48, 48}));
    // Slots past the last entry must be zero after the read, including slot 5, which was set to
    // {9, 9} beforehand.
    for (int i = 3; i < 16; ++i) EXPECT_EQ(run.params.IconSizes[i], TIEIconSize{}) << i;
    EXPECT_EQ(run.params.IconBitCounts[0], 24);
    EXPECT_EQ(run.params.IconBitCounts[1], 32);
    EXPECT_EQ(run.params.IconBitCounts[2], 4);
}

TEST(IcoReader, EntryWithZeroSizeBytesIsReadWhenAskedFor) {
    // The first entry says 0 × 0 (256 or more); its header tells the real size.
    TIconImageSpec large = Square(3);
    large.entryWidth = large.entryHeight = 0;
    TReaderRun run;
    // IconIndex keeps its default, so the first entry, the one with zero size bytes, is the one
    // read.
    run.Read(ReadIco, BuildIcon(1, {large, Square(2)}));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.Width, 3);
    EXPECT_EQ(run.Colour(0, 0), (TRGB{3, 3, 3}));
    // The directory slot records the entry bytes as they are, 0 × 0, and not the 3 × 3 taken from
    // the header.
    EXPECT_EQ(run.params.IconSizes[0], TIEIconSize{});
}

// The cases fix when the mask rows count: only when every alpha byte is 0. Any other alpha becomes
// the mask directly, and all-255 alpha yields no mask.
TEST(IcoReader, ThirtyTwoBitAlphaOrMaskRows) {
    const struct {
        const char* name;
        uint8_t alpha;
        bool withMaskRows;
        bool expectMask;
        uint8_t alphaAt00, alphaAt10;  // top row
    } cases[] = {
        {"alpha all 0: the mask rows tell", 0, true, true, 0, 255},
        {"alpha values", 128, true, true, 128, 128},
        {"alpha all 255", 255, true, false, 255, 255},
        {"alpha all 0 and no mask rows: opaque", 0, false, false, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIconImageSpec spec;
        spec.bitCount = 32;
        // Two rows of two 4-byte pixels, stored bottom row first, so the bytes 7, 8, 9 become the
        // top-left pixel (0, 0).
        spec.colourRows = {1, 2, 3, c.alpha, 4,  5,  6,  c.alpha,
                           7, 8, 9, c.alpha, 10, 11, 12, c.alpha};
        // Bottom row first: the top row's first pixel is transparent.
        if (c.withMaskRows) spec.maskRows = PaddedRows({{0}, {0b10000000}});
        TReaderRun run;
        run.Read(ReadIco, BuildIcon(1, {spec}));
        ASSERT_FALSE(run.aborting);
        EXPECT_EQ(run.Colour(0, 0), (TRGB{7, 8, 9}));
        // A mask is expected only in the cases where some pixel comes out less than opaque.
        ASSERT_EQ(run.mask != nullptr, c.expectMask);
        if (c.expectMask) {
            EXPECT_EQ(run.mask->Pixel(0, 0), c.alphaAt00);
            EXPECT_EQ(run.mask->Pixel(1, 0), c.alphaAt10);
            // No mask bits are set in the bottom row, so it reads 255 when the mask rows decide
            // and the alpha value otherwise.
            EXPECT_EQ(run.mask->Pixel(0, 1), c.alpha == 0 ? 255 : c.alpha);
        }
    }
}

TEST(IcoReader, TwentyFourBitsIgnoreTheMaskRows) {
    TIconImageSpec spec = Square(2);
    // The 0xC0 bits would mark both pixels of each row transparent, yet a 24-bit entry must
    // produce no mask.
    spec.maskRows = PaddedRows({{0xC0}, {0xC0}});
    TReaderRun run;
    run.Read(ReadIco, BuildIcon(1, {spec}));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.mask, nullptr);
    EXPECT_EQ(run.Colour(1, 1), (TRGB{2, 2, 2}));
}

// Palette entries are expanded to 24-bit RGB, and pixels set in the mask take
// params.IconBackground instead of their palette colour.
TEST(IcoReader, PaletteImagesShowTheBackgroundWhereTransparent) {
    const TRGB red{0, 0, 200}, green{0, 200, 0}, grey{90, 90, 90};
    const struct {
        const char* name;
        uint16_t bits;
        std::vector<uint8_t> colourRows;
        TRGB background;
    } cases[] = {
        // 3 pixels wide: the odd width ends inside a byte of 4-bit pixels.
        {"4 bits", 4, PaddedRows({{0x12, 0x10}, {0x21, 0x20}}), kWhite},
        {"8 bits", 8, PaddedRows({{1, 2, 1}, {2, 1, 2}}), kWhite},
        {"8 bits, grey background", 8, PaddedRows({{1, 2, 1}, {2, 1, 2}}), grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIconImageSpec spec;
        spec.entryWidth = 3;
        spec.headerWidth = 3;
        spec.bitCount = c.bits;
        // The table fills all 2^bits slots, 16 or 256, and that is the palette count the record
        // must report.
        spec.table.assign(size_t{1} << c.bits, kBlack);
        spec.table[1] = red;
        spec.table[2] = green;
        // Rows are stored bottom first. For 4 bits the second row, 0x21 0x20, is the top row with
        // indices 2, 1, 2, and its first pixel is the masked one. The bottom row, 0x12 0x10, gives
        // 1, 2, 1.
        spec.colourRows = c.colourRows;
        spec.maskRows = PaddedRows({{0}, {0b10000000}});  // top-left corner transparent
        TReaderRun run;
        run.params.IconBackground = c.background;
        run.Read(ReadIco, BuildIcon(1, {spec}));
        ASSERT_FALSE(run.aborting);
        ASSERT_EQ(run.bitmap.PixelFormat(), ie24RGB);
        // The top-left pixel holds index 2, but because it is masked it shows the background
        // instead of green.
        EXPECT_EQ(run.Colour(0, 0), c.background);
        EXPECT_EQ(run.Colour(1, 0), red);
        EXPECT_EQ(run.Colour(2, 0), green);
        EXPECT_EQ(run.Colour(0, 1), red);
        EXPECT_EQ(run.Colour(2, 1), red);
        ASSERT_NE(run.mask, nullptr);
        EXPECT_EQ(run.mask->Pixel(0, 0), 0);
        EXPECT_EQ(run.mask->Pixel(1, 0), 255);
        EXPECT_EQ(run.params.PaletteCount(), 1 << c.bits);
        // The record keeps the source depth as one sample of 4 or 8 bits even though the bitmap is
        // 24-bit RGB.
        EXPECT_EQ(run.params.BitsPerSample, c.bits);
        EXPECT_EQ(run.params.SamplesPerPixel, 1);
    }
}

// Both pixels in the top row are masked. The masked black pixel takes the background, and the
// masked white pixel takes the opposite of the background, following the AND/XOR rule of icon
// masks.
TEST(IcoReader, OneBitTransparentPixelsShowWhiteOnWhite) {
    for (const TRGB background : {kWhite, kBlack}) {
        // The red component, 255 or 0, tells the two runs apart in failure output.
        SCOPED_TRACE(background.r);
        TIconImageSpec spec;
        spec.bitCount = 1;
        spec.table = {kBlack, kWhite};
        // Top row: black, white, both transparent; bottom row: black, white, opaque.
        spec.colourRows = PaddedRows({{0b01000000}, {0b01000000}});
        spec.maskRows = PaddedRows({{0}, {0b11000000}});
        TReaderRun run;
        run.params.IconBackground = background;
        run.Read(ReadIco, BuildIcon(1, {spec}));
        ASSERT_FALSE(run.aborting);
        // A 1-bit entry stays 1-bit grey and is not expanded to RGB.
        ASSERT_EQ(run.bitmap.PixelFormat(), ie1g);
        const bool white = background == kWhite;
        EXPECT_EQ(run.bitmap.Pixels_ie1g(0, 0), white);
        EXPECT_EQ(run.bitmap.Pixels_ie1g(1, 0), !white);
        EXPECT_FALSE(run.bitmap.Pixels_ie1g(0, 1));
        EXPECT_TRUE(run.bitmap.Pixels_ie1g(1, 1));
        ASSERT_NE(run.mask, nullptr);
        EXPECT_EQ(run.mask->Pixel(1, 0), 0);
        EXPECT_EQ(run.mask->Pixel(1, 1), 255);
    }
}

// The bitmap header's 48 decides the size in both the record and the bitmap, and the entry's 32 is
// disregarded.
TEST(IcoReader, HeaderSizeWinsOverDisagreeingEntryBytes) {
    TIconImageSpec spec = Square(48);
    spec.entryWidth = spec.entryHeight = 32;
    TReaderRun run;
    run.Read(ReadIco, BuildIcon(1, {spec}));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.Width, 48);
    EXPECT_EQ(run.params.Height, 48);
    EXPECT_EQ(run.bitmap.Width(), 48);
}

// 3780 pixels per metre × 0.0254 metres per inch is 96.01, recorded as 96. A zero count leaves the
// Y resolution at DefaultDpiY.
TEST(IcoReader, ResolutionFromPixelsPerMetre) {
    TIconImageSpec spec = Square(2);
    spec.pixelsPerMetreX = 3780;
    spec.pixelsPerMetreY = 0;
    TReaderRun run;
    run.Read(ReadIco, BuildIcon(1, {spec}));
    EXPECT_EQ(run.params.DpiX(), 96);
    EXPECT_EQ(run.params.DpiY(), DefaultDpiY);
}

// The third Read argument asks for the header only: the record gets the width and a 24-bit layout
// of three 8-bit samples, and no bitmap is allocated.
TEST(IcoReader, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    TReaderRun run;
    run.Read(ReadIco, BuildIcon(1, {Square(16)}), true);
    EXPECT_FALSE(run.aborting);
    EXPECT_TRUE(run.bitmap.IsEmpty());
    EXPECT_EQ(run.params.Width, 16);
    EXPECT_EQ(run.params.BitsPerSample, 8);
    EXPECT_EQ(run.params.SamplesPerPixel, 3);
}

// Every bad input must abort without replacing the 5 × 5 bitmap or creating a mask. The marker
// pixel at (4, 4) shows that the old pixels were not overwritten.
TEST(IcoReader, BadDirectoriesAndImagesAbortWithoutAllocating) {
    TIconImageSpec huge = Square(2);
    huge.entryWidth = huge.entryHeight = 0;
    // The header claims 65535 × 65535 pixels in a file of a few bytes, and the reader must refuse
    // it before allocating.
    huge.headerWidth = 65535;
    huge.headerHeight = 2 * 65535;
    TIconImageSpec zero = Square(2);
    zero.entryWidth = 0;
    zero.headerWidth = 0;
    TIconImageSpec negative = Square(2);
    negative.entryHeight = 0;
    negative.headerHeight = -4;
    TIconImageSpec sixteenBits = Square(2);
    sixteenBits.bitCount = 16;
    TIconImageSpec noBits = Square(2);
    noBits.bitCount = 0;
    // The header bit count and the entry's bit count field are both zero, so no depth can be found
    // anywhere.
    noBits.bitCountOrHotSpotY = 0;
    TIconImageSpec notAHeader = Square(2);
    // The image data starts with a GIF signature instead of a bitmap header and is padded to 60
    // bytes.
    notAHeader.data = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0};
    notAHeader.data.resize(60);
    std::vector<uint8_t> offsetPastEnd = BuildIcon(1, {Square(2)});
    // Byte 18 is the low byte of the first entry's little-endian image offset (the 6-byte file
    // header plus 12 bytes into the entry), so the offset now points past the end of the file.
    offsetPastEnd[18] = 0xFF;
    std::vector<uint8_t> manyEntries = BuildIcon(1, {Square(2)});
    manyEntries[4] = manyEntries[5] = 0xFF;  // 65535 entries, one of them there
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // The entry index, copied into params.IconIndex; 0 picks the first entry.
        int32_t index = 0;
    } cases[] = {
        {"empty", {}},
        {"index beyond the directory", BuildIcon(1, {Square(2), Square(2)}), 3},
        {"negative index", BuildIcon(1, {Square(2)}), -1},
        {"entry beyond the data", manyEntries, 60000},
        {"image offset past the end", offsetPastEnd},
        {"65535 × 65535 in a few bytes", BuildIcon(1, {huge})},
        {"zero width", BuildIcon(1, {zero})},
        {"negative height", BuildIcon(1, {negative})},
        {"16 bits", BuildIcon(1, {sixteenBits})},
        {"no bit count anywhere", BuildIcon(1, {noBits})},
        {"image that is no bitmap", BuildIcon(1, {notAHeader})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.bitmap.Allocate(5, 5, ie24RGB);
        run.bitmap.SetPixels_ie24RGB(4, 4, TRGB{1, 2, 3});
        run.params.IconIndex = c.index;
        run.Read(ReadIco, c.bytes);
        EXPECT_TRUE(run.aborting);
        EXPECT_EQ(run.bitmap.Width(), 5);  // the earlier picture is left alone
        EXPECT_EQ(run.bitmap.Pixels_ie24RGB(4, 4), (TRGB{1, 2, 3}));
        EXPECT_EQ(run.mask, nullptr);
    }
    // The one entry a directory of 65535 claims is still read.
    TReaderRun first;
    // With the default index 0, the one entry that is present lies inside the data, so the
    // inflated count alone is not an error.
    first.Read(ReadIco, manyEntries);
    EXPECT_FALSE(first.aborting);
    EXPECT_EQ(first.params.Width, 2);
}

// In a cursor, the entry's planes and bit count fields carry the hot spot (5 and 7 here), so the
// depth comes from the header's bitCount of 8.
TEST(CurReader, HotSpotAndAlwaysAMask) {
    TIconImageSpec spec = Square(2);
    spec.planesOrHotSpotX = 5;
    spec.bitCountOrHotSpotY = 7;
    spec.bitCount = 8;
    spec.colourCount = 2;  // two table entries only
    spec.table = {kBlack, TRGB{10, 20, 30}};
    // The bottom row is 1, 0 and the top row is 0, 1, so table entry 1 appears at (1, 0) and (0,
    // 1).
    spec.colourRows = PaddedRows({{1, 0}, {0, 1}});
    TReaderRun run;
    run.params.CursorIndex = 0;
    run.Read(ReadCur, BuildIcon(2, {spec}));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.CursorHotSpotX, 5);
    EXPECT_EQ(run.params.CursorHotSpotY, 7);
    EXPECT_EQ(run.params.PaletteCount(), 2);
    EXPECT_EQ(run.params.BitsPerSample, 8);
    EXPECT_EQ(run.bitmap.PixelFormat(), ie24RGB);
    EXPECT_EQ(run.Colour(1, 0), (TRGB{10, 20, 30}));
    EXPECT_EQ(run.Colour(0, 1), (TRGB{10, 20, 30}));
    ASSERT_NE(run.mask, nullptr);  // also with nothing transparent
    // No pixel is transparent, so the mask is fully opaque, but a cursor read still produces one.
    EXPECT_TRUE(run.mask->Full());
}

// A 32-bit cursor is recorded as one 32-bit sample, and its alpha bytes drive the mask: the 0 on
// the second pixel of the bottom row becomes mask value 0 at (1, 1).
TEST(CurReader, TrueColourCursorsAreDecoded) {
    TIconImageSpec spec;
    spec.bitCount = 32;
    spec.colourRows = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 255, 10, 11, 12, 255};
    TReaderRun run;
    run.Read(ReadCur, BuildIcon(2, {spec}));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.BitsPerSample, 32);
    EXPECT_EQ(run.params.SamplesPerPixel, 1);
    // The data starts with the bottom row, so the bytes 1, 2, 3 are the bottom-left pixel (0, 1).
    EXPECT_EQ(run.Colour(0, 1), (TRGB{1, 2, 3}));
    ASSERT_NE(run.mask, nullptr);
    EXPECT_EQ(run.mask->Pixel(1, 1), 0);
    EXPECT_EQ(run.mask->Pixel(0, 0), 255);
}

}  // namespace
}  // namespace velkaro
