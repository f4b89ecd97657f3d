/*
 * Tests the BMP reader on files built in memory. BuildBmp writes the 14-byte file header, an info
 * header of any size, a colour table, optional bit masks and the raw pixel bytes. TBmpRead feeds
 * the result to ReadBmp with an abort flag and returns the picture as 24-bit pixels, top row
 * first. The cases cover row order, 1-bit tables, 32-bit alpha, info-header sizes, 16-bit masks,
 * resolution, table sizes, native 4-bit output, RLE commands and malformed files. One last case
 * loads a file from disk through TRadidArIO.
 */
#include "formats/bmp/bmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>

#include "document/radidario.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"

namespace velkaro {
namespace {

// ---- a small BMP writer ---------------------------------------------------------------

struct TBmpFixture {
    // 12 selects the layout with 16-bit fields; sizes below 40, such as 16, write the 40-byte
    // layout and then cut it short.
    uint32_t infoSize = 40;
    int32_t width = 2;
    int32_t height = 2;  // negative: rows stored top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
    std::vector<TRGB> table;
    std::optional<std::array<uint32_t, 3>> masks;  // in the header from 52 bytes on, else after
    std::vector<uint8_t> pixels;                   // as stored in the file
};

// Writes the low 16 bits little-endian at `at`; out must already hold at + 2 bytes, since the
// vector is indexed, not grown.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v);
    Put16(out, at + 2, v >> 16);
}

// The layout is file header, info header, extra (table, then masks if the header is too short for
// them), pixels; byte 2 holds the total size and byte 10 the offset of the pixels.
std::vector<uint8_t> BuildBmp(const TBmpFixture& f) {
    // Headers shorter than 40 bytes are the 40-byte layout cut short.
    std::vector<uint8_t> info(std::max<uint32_t>(f.infoSize, 40), 0);
    Put32(info, 0, f.infoSize);
    // In the 12-byte layout width and height are 16-bit, so a negative height is stored as the low
    // 16 bits of its two's complement.
    if (f.infoSize == 12) {
        Put16(info, 4, static_cast<uint32_t>(f.width));
        Put16(info, 6, static_cast<uint32_t>(f.height));
        Put16(info, 8, 1);
        Put16(info, 10, f.bitCount);
    } else {
        Put32(info, 4, static_cast<uint32_t>(f.width));
        Put32(info, 8, static_cast<uint32_t>(f.height));
        Put16(info, 12, 1);
        Put16(info, 14, f.bitCount);
        Put32(info, 16, f.compression);
        // The image-size field is the pixel byte count as given, which for RLE fixtures is the
        // command data length.
        Put32(info, 20, static_cast<uint32_t>(f.pixels.size()));
        Put32(info, 24, static_cast<uint32_t>(f.pixelsPerMetreX));
        Put32(info, 28, static_cast<uint32_t>(f.pixelsPerMetreY));
        Put32(info, 32, f.coloursUsed);
        if (f.masks && f.infoSize >= 52) {
            for (int i = 0; i < 3; ++i) Put32(info, 40 + 4 * i, (*f.masks)[i]);
        }
    }
    // Cutting to infoSize drops the later fields; a size of 16 keeps only the size, width, height,
    // planes and bit count.
    info.resize(f.infoSize);
    std::vector<uint8_t> extra;
    for (const TRGB& c : f.table) {
        // Entries are stored blue, green, red, with a fourth zero byte unless the header is the
        // 12-byte kind.
        extra.insert(extra.end(), {c.b, c.g, c.r});
        if (f.infoSize != 12) extra.push_back(0);
    }
    // Headers of 52 bytes and up carry the masks inside; shorter ones get them as three 4-byte
    // values after the table.
    if (f.masks && f.infoSize < 52) {
        for (uint32_t mask : *f.masks) {
            extra.insert(extra.end(), {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8),
                                       static_cast<uint8_t>(mask >> 16), 0});
        }
    }
    std::vector<uint8_t> out(14, 0);
    // For a 40-byte header with no table and no masks, the pixels start at 14 + 40 = 54.
    const uint32_t offset = static_cast<uint32_t>(14 + info.size() + extra.size());
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(offset + f.pixels.size()));
    Put32(out, 10, offset);
    const auto append = [&out](const std::vector<uint8_t>& part) {
        for (uint8_t byte : part) out.push_back(byte);
    };
    append(info);
    append(extra);
    append(f.pixels);
    return out;
}

// File rows padded to 4 bytes, in the order given.
std::vector<uint8_t> Rows(std::initializer_list<std::vector<uint8_t>> rows) {
    std::vector<uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Each row is padded to a multiple of 4; a 9-byte row becomes 12. Padding the running
        // total works because every earlier row already ends on a multiple of 4.
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// Table entry i is (i * 10 + 1, i + 100, 255 - i) as R, G, B.
std::vector<TRGB> Table(int count) {
    std::vector<TRGB> table;
    for (int i = 0; i < count; ++i) {
        table.push_back(TRGB{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i + 100),
                             static_cast<uint8_t>(i * 10 + 1)});
    }
    return table;
}

struct TBmpRead {
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The reader reaches this flag through progress.Aborting; the tests read it to see whether the
    // reader gave up.
    bool aborting = false;
    std::unique_ptr<TIEMask> mask;

    explicit TBmpRead(const std::vector<uint8_t>& bytes, bool ignoreAlpha = true,
                      bool native = false) {
        TMemoryStream stream = testing::StreamOf(bytes);
        // With NativePixelFormat set, palette pictures can keep their indexes (ie8p) instead of
        // being expanded.
        params.NativePixelFormat = native;
        TProgressRec progress;
        progress.Aborting = &aborting;
        TBmpReadOptions options;
        options.ignoreAlpha = ignoreAlpha;
        ReadBmp(stream, bitmap, params, progress, options);
        // The reader hands over an alpha mask through options; it is null when no alpha was kept.
        mask = std::move(options.alphaMask);
    }

    std::vector<TRGB> Pixels() const {
        std::vector<TRGB> out;
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.Pixels_ie24RGB(x, y));
        }
        return out;
    }
};

// ---- uncompressed ----------------------------------------------------------------------

TEST(BmpReader, TopDownRowsGiveTheSamePicture) {
    TBmpFixture up;
    up.width = 3;
    // In a bottom-up file the first stored row is the bottom of the image, so pixel (0,0) comes
    // from the second row, {10, 11, 12}.
    up.pixels = Rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
    TBmpFixture down = up;
    // A negative height marks top-down rows; with the rows swapped as well, the two files describe
    // the same picture.
    down.height = -2;
    down.pixels = Rows({{10, 11, 12, 13, 14, 15, 16, 17, 18}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
    TBmpRead a(BuildBmp(up)), b(BuildBmp(down));
    ASSERT_FALSE(a.aborting);
    ASSERT_EQ(b.bitmap.Height(), 2);
    EXPECT_EQ(a.Pixels(), b.Pixels());
    EXPECT_EQ(a.bitmap.Pixels_ie24RGB(0, 0), (TRGB{10, 11, 12}));  // the last file row is on top
    EXPECT_EQ(b.params.Height, 2);
}

TEST(BmpReader, OneBitWhiteBlackTableIsInverted) {
    TBmpFixture normal;
    normal.width = 10;
    normal.height = 1;
    normal.bitCount = 1;
    normal.table = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    // Ten 1-bit pixels span two bytes padded to four; the second file swaps the table and
    // complements the first ten bits, so both describe one picture and must read alike.
    normal.pixels = Rows({{0b10110011, 0b01000000}});
    TBmpFixture inverted = normal;
    inverted.table = {TRGB{255, 255, 255}, TRGB{0, 0, 0}};
    inverted.pixels = Rows({{0b01001100, 0b10111111}});
    TBmpRead a(BuildBmp(normal)), b(BuildBmp(inverted));
    ASSERT_EQ(a.bitmap.PixelFormat(), ie1g);
    ASSERT_EQ(b.bitmap.PixelFormat(), ie1g);
    for (int x = 0; x < 10; ++x) {
        // Pixel x is bit 7 - x%8 of byte x/8; for x = 9 that is bit 6 of 0b01000000, so it is
        // white.
        const bool white = (normal.pixels[x / 8] >> (7 - x % 8)) & 1;
        EXPECT_EQ(a.bitmap.Pixels_ie1g(x, 0), white) << x;
        EXPECT_EQ(b.bitmap.Pixels_ie1g(x, 0), white) << x;
    }
    EXPECT_EQ(b.params.BitsPerSample, 1);
    EXPECT_EQ(b.params.Palette.size(), 2u);
}

TEST(BmpReader, ThirtyTwoBitAlphaKeptOnlyWhenMixedAndWanted) {
    struct TCase {
        const char* name;
        uint8_t alpha0, alpha1;
        bool topDown, ignoreAlpha, expectMask;
    };
    const TCase cases[] = {
        {"all zero", 0, 0, false, false, false},
        {"all opaque", 255, 255, false, false, false},
        {"mixed", 0, 128, false, false, true},
        {"mixed top-down", 0, 128, true, false, true},
        {"mixed, not wanted", 0, 128, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBmpFixture f;
        f.bitCount = 32;
        f.width = 1;
        f.height = c.topDown ? -2 : 2;
        // Image row 0 gets alpha0, image row 1 alpha1.
        const std::vector<uint8_t> top{1, 2, 3, c.alpha0}, bottom{4, 5, 6, c.alpha1};
        // A bottom-up file stores the bottom row first, so the order is flipped to keep alpha0 on
        // image row 0.
        f.pixels = c.topDown ? Rows({top, bottom}) : Rows({bottom, top});
        TBmpRead read(BuildBmp(f), c.ignoreAlpha);
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 1), (TRGB{4, 5, 6}));
        ASSERT_EQ(read.mask != nullptr, c.expectMask);
        if (c.expectMask) {
            EXPECT_EQ(read.mask->Pixel(0, 0), c.alpha0);
            EXPECT_EQ(read.mask->Pixel(0, 1), c.alpha1);
            EXPECT_FALSE(read.mask->Full());
        }
        // SamplesPerPixel is 4 in every case, whether or not a mask is kept.
        EXPECT_EQ(read.params.SamplesPerPixel, 4);
    }
}

// Every info-header variant reads the same 8-bit picture and colours.
TEST(BmpReader, InfoHeaderVariants) {
    struct TCase {
        uint32_t infoSize;
        uint8_t kind;
    };
    std::optional<std::vector<TRGB>> reference;
    for (const TCase& c :
         {TCase{40, 1}, TCase{12, 2}, TCase{64, 3}, TCase{108, 0}, TCase{124, 0}}) {
        SCOPED_TRACE(c.infoSize);
        TBmpFixture f;
        f.infoSize = c.infoSize;
        f.bitCount = 8;
        f.width = 3;
        // The 12-byte header gets 3-byte entries from BuildBmp; the other sizes get 4-byte
        // entries; all must give the same colours.
        f.table = Table(256);
        f.pixels = Rows({{0, 7, 255}, {1, 2, 3}});
        TBmpRead read(BuildBmp(f));
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.params.BmpHeaderKind, c.kind);
        EXPECT_EQ(read.params.Palette.size(), 256u);
        // The file's first stored row is image row 1, so pixel (2,1) is index 255.
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(2, 1), Table(256)[255]);
        if (!reference) reference = read.Pixels();
        EXPECT_EQ(read.Pixels(), *reference);
    }
}

// Leaves a pattern in the stack memory below the caller, as a deeper call made earlier may,
// so that header bytes a reader fails to define come out as that pattern instead of zero.
[[gnu::noinline]] void DirtyStack() {
    // volatile keeps the writes from being dropped as unused.
    volatile uint8_t scratch[16384];
    for (auto& byte : scratch) byte = 0xA5;
}

// A 16-byte info header ends after the bit count: compression, image size, resolution and
// colours used are absent and read as zero (uncompressed, default resolution, a full table),
// whatever memory held before.
TEST(BmpReader, ShortInfoHeaderLacksTheLaterFields) {
    TBmpFixture os2;
    os2.infoSize = 16;
    os2.bitCount = 8;
    os2.width = 3;
    os2.table = Table(256);
    os2.pixels = Rows({{0, 7, 255}, {1, 2, 3}});
    TMemoryStream stream = testing::StreamOf(BuildBmp(os2));
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TBmpReadOptions options;
    // Called right before ReadBmp, so the reader's stack frame falls on the patterned memory.
    DirtyStack();
    ReadBmp(stream, bitmap, params, progress, options);
    ASSERT_FALSE(aborting);
    const std::vector<TRGB> table = Table(256);
    EXPECT_EQ(params.BmpHeaderKind, 0);
    EXPECT_EQ(params.Palette, table);
    // The resolution fields are absent, so the default of 300 applies.
    EXPECT_EQ(params.DpiX(), 300);
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    // Image row 0 is the last stored row, {1, 2, 3}; row 1 is {0, 7, 255}.
    const std::vector<TRGB> top{table[1], table[2], table[3]},
        bottom{table[0], table[7], table[255]};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(bitmap.Pixels_ie24RGB(x, 0), top[x]) << x;
        EXPECT_EQ(bitmap.Pixels_ie24RGB(x, 1), bottom[x]) << x;
    }
}

TEST(BmpReader, SixteenBitMasks) {
    // One pixel: red 31, green 0, blue 31 in 5-5-5; red 31, green 63, blue 0 in 5-6-5.
    struct TCase {
        const char* name;
        uint32_t infoSize, compression;
        std::optional<std::array<uint32_t, 3>> masks;
        uint16_t pixel;
        TRGB expected;
    };
    const std::array<uint32_t, 3> masks565{0xF800, 0x07E0, 0x001F};
    // A 5-bit channel of 31 reads as 248 and a 6-bit channel of 63 as 252, the top bits of an
    // 8-bit value; 0xFFE0 under the 5-6-5 masks is red 31, green 63, blue 0.
    const TCase cases[] = {
        {"5-5-5 default", 40, 0, std::nullopt, 0x7C1F, {248, 0, 248}},
        {"5-6-5 after the header", 40, 3, masks565, 0xFFE0, {0, 252, 248}},
        {"5-6-5 in a 124-byte header", 124, 3, masks565, 0xFFE0, {0, 252, 248}},
        {"5-6-5 in a 108-byte header", 108, 3, masks565, 0x001F, {248, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBmpFixture f;
        f.infoSize = c.infoSize;
        f.compression = c.compression;
        f.masks = c.masks;
        f.bitCount = 16;
        f.width = f.height = 1;
        f.pixels = Rows({{static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8)}});
        TBmpRead read(BuildBmp(f));
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), c.expected);
        // BitsPerSample reports 5 for both the 5-5-5 and the 5-6-5 layouts.
        EXPECT_EQ(read.params.BitsPerSample, 5);
    }
}

TEST(BmpReader, ResolutionFromPixelsPerMetre) {
    struct TCase {
        uint32_t infoSize;
        int32_t perMetre;
        int32_t dpi;
    };
    // 2835 per metre is about 72.0 dpi and 3780 about 96.0; 0, 39 (under 1 dpi) and the 12-byte
    // header, which has no such field, all give the default of 300.
    for (const TCase& c : {TCase{40, 2835, 72}, TCase{40, 3780, 96}, TCase{40, 0, 300},
                           TCase{40, 39, 300}, TCase{12, 0, 300}}) {
        TBmpFixture f;
        f.infoSize = c.infoSize;
        f.pixelsPerMetreX = f.pixelsPerMetreY = c.perMetre;
        f.pixels = Rows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
        TBmpRead read(BuildBmp(f));
        EXPECT_EQ(read.params.DpiX(), c.dpi) << c.perMetre;
        EXPECT_EQ(read.params.DpiY(), c.dpi) << c.perMetre;
    }
}

TEST(BmpReader, ColoursUsedAboveTheTableSizeReadsAFullTable) {
    TBmpFixture f;
    f.bitCount = 8;
    // A count of 1000 exceeds what 8 bits can index, and the reader still takes 256 entries and
    // maps index 200 correctly.
    f.coloursUsed = 1000;
    f.width = 1;
    f.height = 1;
    f.table = Table(256);
    f.pixels = Rows({{200}});
    TBmpRead read(BuildBmp(f));
    EXPECT_EQ(read.params.Palette.size(), 256u);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0), Table(256)[200]);
}

TEST(BmpReader, NativeFourBitKeepsIndexesAndPalette) {
    TBmpFixture f;
    f.bitCount = 4;
    f.width = 3;
    f.height = 1;
    f.table = Table(16);
    // The high nibble comes first: 0x5F gives indexes 5 and 15, and 0x30 gives 3 followed by a
    // padding nibble.
    f.pixels = Rows({{0x5F, 0x30}});
    TBmpRead read(BuildBmp(f), true, true);
    ASSERT_EQ(read.bitmap.PixelFormat(), ie8p);
    EXPECT_EQ(read.bitmap.Pixels_ie8(0, 0), 5);
    EXPECT_EQ(read.bitmap.Pixels_ie8(1, 0), 15);
    EXPECT_EQ(read.bitmap.Pixels_ie8(2, 0), 3);
    ASSERT_EQ(read.bitmap.PaletteLength(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read.bitmap.GetPaletteColor(i), Table(16)[i]);
}

// ---- run-length encoded ----------------------------------------------------------------

// Expected image rows as table indexes; -1 marks a pixel no command wrote.
TEST(BmpReader, RunLengthCommands) {
    struct TCase {
        const char* name;
        bool rle4;
        int32_t width, height;
        std::vector<uint8_t> data;
        std::vector<std::vector<int>> image;  // top row first
    };
    // Worked example of the first case: {2,5} paints columns 0 and 1 with index 5; the group
    // {0,3,1,2,3} writes 1 at column 2, 2 at column 3, and 3, which falls past the edge, onto
    // column 3; {0,0} ends the line and {0,1} ends the bitmap.
    const TCase cases[] = {
        {"RLE8 group beyond the right edge piles onto the last pixel",
         false,
         4,
         1,
         {2, 5, 0, 3, 1, 2, 3, 0, 0, 1},
         {{5, 5, 1, 3}}},
        {"RLE8 run beyond the edge stays in its row",
         false,
         2,
         2,
         {5, 9, 0, 0, 1, 4, 0, 1},
         {{4, -1}, {9, 9}}},
        {"RLE4 run beyond the edge is dropped",
         true,
         3,
         2,
         {5, 0x12, 0, 1},
         {{-1, -1, -1}, {1, 2, 1}}},
        {"RLE4 absolute group", true, 4, 1, {0, 3, 0x12, 0x30, 0, 1}, {{1, 2, 3, -1}}},
        {"end of bitmap leaves the upper rows",
         false,
         2,
         3,
         {2, 7, 0, 1, 2, 8},
         {{-1, -1}, {-1, -1}, {7, 7}}},
        {"no end code ends with the data",
         false,
         3,
         2,
         {1, 6, 0, 0, 2, 4},
         {{4, 4, -1}, {6, -1, -1}}},
        {"delta continues at column plus dx",
         false,
         5,
         1,
         {1, 3, 0, 2, 2, 0, 1, 4, 0, 1},
         {{3, -1, -1, 4, -1}}},
        {"delta down", false, 3, 2, {0, 2, 1, 1, 1, 5, 0, 1}, {{-1, 5, -1}, {-1, -1, -1}}},
        {"delta past the last row ends", false, 2, 1, {0, 2, 0, 9, 1, 5}, {{-1, -1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBmpFixture f;
        f.bitCount = c.rle4 ? 4 : 8;
        // Compression 1 is RLE8 and 2 is RLE4; both report BmpRle as 1.
        f.compression = c.rle4 ? 2 : 1;
        f.width = c.width;
        f.height = c.height;
        f.table = Table(c.rle4 ? 16 : 256);
        f.pixels = c.data;
        TBmpRead read(BuildBmp(f));
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.params.BmpRle, 1);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int index = c.image[y][x];
                // A pixel no command wrote must read as black.
                const TRGB expected = index < 0 ? TRGB{0, 0, 0} : f.table[index];
                EXPECT_EQ(read.bitmap.Pixels_ie24RGB(x, y), expected) << x << "," << y;
            }
        }
    }
}

// ---- hostile input ---------------------------------------------------------------------

TEST(BmpReader, MalformedInputNeverReadsOrWritesOutside) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool aborts;
    };
    TBmpFixture base;
    base.bitCount = 8;
    base.table = Table(2);
    base.pixels = Rows({{0, 1}, {1, 0}});
    const auto good = BuildBmp(base);
    // Overwrites four bytes: 10 is the pixel offset, 14 the info size, 18 the width and 22 the
    // height.
    auto patched = [&](size_t at, uint32_t value) {
        auto bytes = good;
        Put32(bytes, at, value);
        return bytes;
    };
    // 60 bytes stop inside the 8-byte table, which starts at byte 54.
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    TBmpFixture rle = base;
    rle.compression = 1;
    // Commands whose runs, deltas and absolute group reach far outside the 2x2 picture and past
    // the end of the data.
    rle.pixels = {255, 1, 0, 2, 255, 0, 0, 2, 0, 255, 0, 250, 1};
    TBmpFixture wide = base;
    // A width of 2^20 over 3 rows claims far more pixel bytes than the file holds.
    wide.width = 1 << 20;
    wide.height = 3;
    // Only the bad signature, empty input, negative width and a height of -2^31 abort; the rest
    // read what they can without aborting.
    const TCase cases[] = {
        {"bad signature", std::vector<uint8_t>{'B', 'N', 0, 0}, true},
        {"empty", {}, true},
        {"negative width", patched(18, static_cast<uint32_t>(-5)), true},
        {"height of minus 2^31", patched(22, 0x80000000u), true},
        {"pixel offset past the end", patched(10, 0x7FFFFFF0u), false},
        {"info size of 4 GiB", patched(14, 0xFFFFFFFFu), false},
        {"cut in the table", cut(60), false},
        {"cut in the pixels", cut(good.size() - 3), false},
        {"runs, deltas and groups far outside", BuildBmp(rle), false},
        {"claimed width beyond the data", BuildBmp(wide), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBmpRead read(c.bytes);
        EXPECT_EQ(read.aborting, c.aborts);
    }
}

TEST(BmpLoader, ReadAlphaFlagGivesTheBufferAnAlphaChannel) {
    TBmpFixture f;
    f.bitCount = 32;
    f.width = 2;
    f.height = 1;
    f.pixels = Rows({{1, 2, 3, 0, 4, 5, 6, 200}});
    const auto bytes = BuildBmp(f);
    // The file goes through TRadidArIO's path-based load, which must detect BMP, record the file
    // name and honour BmpReadAlpha.
    const auto path = std::filesystem::temp_directory_path() / "velkaro-bmp-loader.bmp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    for (bool readAlpha : {false, true}) {
        TRadidArIO io;
        io.Params().BmpReadAlpha = readAlpha;
        io.LoadFromFile(path.string());
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(io.Params().FileType, ioBMP);
        EXPECT_EQ(io.Params().FileName, path.string());
        TIEBitmap& bitmap = *io.IEBitmap();
        EXPECT_EQ(bitmap.Pixels_ie24RGB(1, 0), (TRGB{4, 5, 6}));
        ASSERT_EQ(bitmap.HasAlphaChannel(), readAlpha);
        if (readAlpha) {
            EXPECT_EQ(bitmap.Alpha(0, 0), 0);
            EXPECT_EQ(bitmap.Alpha(1, 0), 200);
        }
    }
    // Removes the temporary file after both loads.
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace velkaro
