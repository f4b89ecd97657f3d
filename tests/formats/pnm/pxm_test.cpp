/*
 * Checks ReadPxm, the anymap reader, by handing byte vectors to TReaderRun and inspecting the
 * decoded colours, the fields left in run.params and the pixel format of run.bitmap. Inputs are
 * built in place: Bytes for all-text files, Binary for a text header followed by raw samples. The
 * cases cover the plain and binary forms of bitmaps, graymaps and pixmaps, rescaling by maxval,
 * 16-bit samples, header comments and their cap, refused headers, declared sizes the data cannot
 * back, rasters cut short and header-only reads. Every refusal must set aborting and leave the
 * bitmap unallocated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/pnm/pnm.h"
#include "support/reader_run.h"

namespace velkaro {
namespace {

using testing::Bytes;
using testing::TReaderRun;

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

TRGB Grey(uint8_t v) {
    return TRGB{v, v, v};
}
// Takes red, green, blue in reading order and builds TRGB in its stored blue-first order, so the
// cases read like the files.
TRGB Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return TRGB{b, g, r};
}

// Text header, then raw bytes.
std::vector<uint8_t> Binary(const std::string& header, const std::vector<uint8_t>& raster) {
    std::vector<uint8_t> bytes = Bytes(header);
    bytes.insert(bytes.end(), raster.begin(), raster.end());
    return bytes;
}

// Collects one row's colours across the bitmap's full width, ready for comparison with a case's
// expected vector.
std::vector<TRGB> Row(const TReaderRun& run, int y) {
    std::vector<TRGB> row;
    for (int x = 0; x < run.bitmap.Width(); ++x) row.push_back(run.Colour(x, y));
    return row;
}

// Files that differ only in bytes and give a 2 × 2 picture.
struct TPictureCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // An empty `bottom` marks a one-row picture; the test then expects height 1 and does not
    // compare a second row.
    std::vector<TRGB> top, bottom;
};

TEST(PxmReader, DecodesEveryMagic) {
    // Samples are rescaled to 0–255 by maxval. At maxval 15, 7 gives 7 · 255 / 15 = 119 and 1
    // gives 17. At maxval 1000 the big-endian 16-bit samples 1000 (bytes 3, 232), 500 and 4 give
    // 255, 127 and 1. A binary sample above maxval, such as 200 at maxval 15, comes out white. A
    // maxval of 65535 takes each sample's high byte.
    const TPictureCase cases[] = {
        {"plain bitmap: 0 white, 1 black",
         Bytes("P1\n2 2\n0 1\n1 0\n"),
         {kWhite, kBlack},
         {kBlack, kWhite}},
        {"plain bitmap digits may touch", Bytes("P1 2 2 0110"), {kWhite, kBlack}, {kBlack, kWhite}},
        {"plain bitmap comment in the raster is no pixel",
         Bytes("P1 2 2 0 # 1 1\n1 1 0"),
         {kWhite, kBlack},
         {kBlack, kWhite}},
        {"plain graymap",
         Bytes("P2 2 2 255 0 128 255 7"),
         {Grey(0), Grey(128)},
         {Grey(255), Grey(7)}},
        {"plain graymap comment between samples is skipped",
         Bytes("P2 2 2 255\n0\n# scanned\n128 255 7"),
         {Grey(0), Grey(128)},
         {Grey(255), Grey(7)}},
        {"plain graymap maxval 15",
         Bytes("P2 2 2 15 15 7 0 1"),
         {Grey(255), Grey(119)},
         {Grey(0), Grey(17)}},
        {"plain graymap sample above maxval is white",
         Bytes("P2 2 2 15 16 99999999999 0 x1"),
         {kWhite, kWhite},
         {Grey(0), Grey(0)}},
        {"plain pixmap",
         Bytes("P3 2 2 255 1 2 3 4 5 6 7 8 9 10 11 12"),
         {Rgb(1, 2, 3), Rgb(4, 5, 6)},
         {Rgb(7, 8, 9), Rgb(10, 11, 12)}},
        {"bitmap: 1 black",
         Binary("P4 2 2\n", {0b01000000, 0b10000000}),
         {kWhite, kBlack},
         {kBlack, kWhite}},
        {"graymap",
         Binary("P5 2 2 255\n", {0, 128, 255, 7}),
         {Grey(0), Grey(128)},
         {Grey(255), Grey(7)}},
        {"graymap maxval 15",
         Binary("P5 2 2 15\n", {15, 7, 0, 200}),
         {Grey(255), Grey(119)},
         {Grey(0), Grey(255)}},
        {"graymap 16-bit maxval 1000",
         Binary("P5 2 2 1000\n", {3, 232, 1, 244, 0, 4, 0, 0}),
         {Grey(255), Grey(127)},
         {Grey(1), Grey(0)}},
        {"pixmap",
         Binary("P6 2 2 255\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         {Rgb(1, 2, 3), Rgb(4, 5, 6)},
         {Rgb(7, 8, 9), Rgb(10, 11, 12)}},
        {"pixmap maxval 15 is stretched",
         Binary("P6 2 2 15\n", {15, 0, 7, 1, 1, 1, 0, 0, 0, 15, 15, 15}),
         {Rgb(255, 0, 119), Grey(17)},
         {kBlack, kWhite}},
        {"pixmap 16-bit takes the high bytes",
         Binary("P6 2 1 65535\n", {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0, 1, 0, 2, 0, 3}),
         {Rgb(0x12, 0xAB, 0xFF), kBlack},
         {}},
        {"header comments anywhere",
         Bytes("#a\nP2#b\n2#c\n2 #d\n 255\n0 128 255 7"),
         {Grey(0), Grey(128)},
         {Grey(255), Grey(7)}},
    };
    for (const TPictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.Read(ReadPxm, c.bytes);
        ASSERT_FALSE(run.aborting);
        // A case with no bottom row must decode to exactly one row.
        ASSERT_EQ(run.bitmap.Height(), c.bottom.empty() ? 1 : 2);
        EXPECT_EQ(Row(run, 0), c.top);
        if (!c.bottom.empty()) {
            EXPECT_EQ(Row(run, 1), c.bottom);
        }
    }
}

TEST(PxmReader, RecordFieldsAndBufferFormat) {
    // Twelve-sample entries are not used here; each case is a 1 × 1 file. For 16-bit data the
    // native flag chooses between ie24RGB and ieGray16 or ieRGB48. The plain pixmap at maxval
    // 65535 still reports 8 bits per sample.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool native;
        int bitsPerSample, samplesPerPixel;
        TIEPixelFormat format;
    } cases[] = {
        {"plain bitmap", Bytes("P1 1 1 0"), false, 1, 1, ie1g},
        {"bitmap", Binary("P4 1 1\n", {0}), true, 1, 1, ie1g},
        {"plain graymap", Bytes("P2 1 1 255 0"), true, 8, 1, ie24RGB},
        {"graymap", Binary("P5 1 1 255\n", {0}), true, 8, 1, ie24RGB},
        {"graymap 16-bit", Binary("P5 1 1 65535\n", {0, 0}), false, 16, 1, ie24RGB},
        {"graymap 16-bit native", Binary("P5 1 1 65535\n", {0, 0}), true, 16, 1, ieGray16},
        {"plain pixmap", Bytes("P3 1 1 65535 0 0 0"), true, 8, 3, ie24RGB},
        {"pixmap 16-bit", Binary("P6 1 1 65535\n", {0, 0, 0, 0, 0, 0}), false, 16, 3, ie24RGB},
        {"pixmap 16-bit native", Binary("P6 1 1 65535\n", {0, 0, 0, 0, 0, 0}), true, 16, 3,
         ieRGB48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.params.NativePixelFormat = c.native;
        // The DPI and two-entry palette are set beforehand so that the checks below show the
        // reader replacing them with DefaultDpiX and an empty palette.
        run.params.SetDpiX(72);
        run.params.Palette = {kWhite, kBlack};
        run.Read(ReadPxm, c.bytes);
        ASSERT_FALSE(run.aborting);
        EXPECT_EQ(run.params.BitsPerSample, c.bitsPerSample);
        EXPECT_EQ(run.params.SamplesPerPixel, c.samplesPerPixel);
        EXPECT_EQ(run.bitmap.PixelFormat(), c.format);
        EXPECT_EQ(run.params.Width, 1);
        EXPECT_EQ(run.params.StoredHeight, 1);
        EXPECT_EQ(run.params.DpiX(), DefaultDpiX);
        EXPECT_EQ(run.params.PaletteCount(), 0);
    }
}

// At maxval 65535 the native buffer keeps the big-endian words as they are (0x12, 0x34 → 0x1234).
TEST(PxmReader, SixteenBitSamplesKeptExactOrStretchedWhenNative) {
    TReaderRun exact;
    exact.params.NativePixelFormat = true;
    exact.Read(ReadPxm, Binary("P6 1 1 65535\n", {0x12, 0x34, 0xAB, 0xCD, 0x00, 0x01}));
    EXPECT_EQ(exact.bitmap.Pixels_ieRGB48(0, 0), (TRGB48{0x1234, 0xABCD, 0x0001}));

    TReaderRun stretched;
    stretched.params.NativePixelFormat = true;
    // At maxval 1023 the samples are stretched to 16 bits: 0x03FF = 1023 becomes 65535, and 0x0200
    // = 512 becomes 512 · 65535 / 1023, which truncates to 32799.
    stretched.Read(ReadPxm, Binary("P5 2 1 1023\n", {0x03, 0xFF, 0x02, 0x00}));
    EXPECT_EQ(stretched.bitmap.Pixels_ieGray16(0, 0), 65535);
    EXPECT_EQ(stretched.bitmap.Pixels_ieGray16(1, 0), 512 * 65535 / 1023);
}

// The preset comment is replaced rather than appended to. Each comment line loses its '#' and its
// surrounding spaces, tab and carriage return, and a bare "#" yields an empty string.
TEST(PxmReader, HeaderCommentsAreKeptTrimmed) {
    TReaderRun run;
    run.params.PxmComments = {"from an earlier file"};
    run.Read(ReadPxm, Bytes("P2\n# made by a scanner \t\r\n#\n2 1\n#x\n255\n0 0"));
    EXPECT_EQ(run.params.PxmComments, (std::vector<std::string>{"made by a scanner", "", "x"}));
}

// Of the 3000 comment lines only 1024 are kept, and reaching the cap neither aborts nor stops the
// picture from decoding.
TEST(PxmReader, CommentLinesBeyondTheCapAreDropped) {
    std::string text;
    for (size_t i = 0; i < 3000; ++i) text += "#c\n";
    TReaderRun run;
    run.Read(ReadPxm, Bytes(text + "P2 1 1 255 9"));
    EXPECT_FALSE(run.aborting);
    EXPECT_EQ(run.params.PxmComments.size(), 1024u);
    EXPECT_EQ(run.Colour(0, 0), Grey(9));
}

// Width starts at 77 so each case shows whether the header's width of 3 reached the record before
// the refusal. It does for an unknown magic or a bad maxval, but not when the size itself is
// missing or bad. 4294967297 is 2^32 + 1 and is refused rather than wrapped to 1.
TEST(PxmReader, BadHeadersAbortWithoutAllocating) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool sizeWritten;
    } cases[] = {
        {"empty", {}, false},
        {"no size", Bytes("P6\n"), false},
        {"zero width", Bytes("P2 0 1 255 0"), false},
        {"zero height", Bytes("P2 1 0 255 0"), false},
        {"width not a number", Bytes("P2 1x 1 255 0"), false},
        {"width beyond 32 bits", Bytes("P2 4294967297 1 255 0"), false},
        {"unknown magic", Bytes("P7 3 2 255 0"), true},
        {"not an anymap", Bytes("GIF89a 3 2 1"), true},
        {"maxval 0", Bytes("P2 3 2 0 0 0 0 0 0 0"), true},
        {"maxval missing", Bytes("P5 3 2"), true},
        {"maxval 65536", Binary("P6 3 2 65536\n", std::vector<uint8_t>(36)), true},
        {"graymap maxval 65536", Binary("P5 3 2 65536\n", std::vector<uint8_t>(12)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.params.Width = 77;
        run.Read(ReadPxm, c.bytes);
        EXPECT_TRUE(run.aborting);
        EXPECT_TRUE(run.bitmap.IsEmpty());
        EXPECT_EQ(run.params.Width, c.sizeWritten ? 3 : 77);
    }
}

// Every magic declares 65535 × 65535 with almost no data behind it.
TEST(PxmReader, DeclaredSizesTheDataCannotBackAreRefused) {
    // 20-byte files claiming the largest size a header can hold.
    for (const char* magic : {"P1", "P2", "P3", "P4", "P5", "P6"}) {
        SCOPED_TRACE(magic);
        TReaderRun run;
        run.Read(ReadPxm, Bytes(std::string(magic) + " 65535 65535 255\n"));
        EXPECT_TRUE(run.aborting);
        EXPECT_TRUE(run.bitmap.IsEmpty());
    }
    // Above the size any file may claim, binary rows must be there in full.
    const std::string header = "P4 10001 10001\n";
    // A P4 row of 10001 pixels packs into 1251 bytes, since 10001 / 8 rounds up to 1251.
    const int64_t rasterBytes = 1251LL * 10001;
    // With the whole raster present the picture loads; one byte short aborts with nothing
    // allocated, unlike the small cut-short files of the next test.
    for (const int64_t missing : {0, 1}) {
        TReaderRun run;
        run.Read(ReadPxm, Binary(header, std::vector<uint8_t>(rasterBytes - missing)));
        EXPECT_EQ(run.aborting, missing > 0);
        EXPECT_EQ(run.bitmap.IsEmpty(), missing > 0);
    }
}

// Each 2 × 2 file supplies row 0, and some of row 1 at most; pixel (1, 1) is never given. The P4
// case has a single byte, which covers row 0 only. The pixmap has 10 bytes, three pixels and one
// stray sample.
TEST(PxmReader, DataCutShortKeepsTheRowsItHas) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"plain bitmap", Bytes("P1 2 2 0 0 0")},
        {"plain graymap", Bytes("P2 2 2 255 255 255 255")},
        {"bitmap", Binary("P4 2 2\n", {0})},
        {"graymap", Binary("P5 2 2 255\n", {255, 255, 255})},
        {"pixmap", Binary("P6 2 2 255\n", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.Read(ReadPxm, c.bytes);
        EXPECT_FALSE(run.aborting);
        // The rows that are present decode as white, the missing pixel stays black, and the reader
        // does not abort.
        EXPECT_EQ(Row(run, 0), (std::vector<TRGB>{kWhite, kWhite}));
        EXPECT_EQ(run.Colour(1, 1), kBlack);
    }
}

// The third argument asks for the header alone; the maxval of 65535 still reports 16 bits, and the
// comment between the magic and the size is recorded as "c".
TEST(PxmReader, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    TReaderRun run;
    run.Read(ReadPxm, Binary("P6 # c\n3 2 65535\n", {}), true);
    EXPECT_FALSE(run.aborting);
    EXPECT_TRUE(run.bitmap.IsEmpty());
    EXPECT_EQ(run.params.Width, 3);
    EXPECT_EQ(run.params.Height, 2);
    EXPECT_EQ(run.params.BitsPerSample, 16);
    EXPECT_EQ(run.params.PxmComments, std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace velkaro
