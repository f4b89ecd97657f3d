/*
 * Checks ReadWbmp through TReaderRun on type-0 wireless bitmaps built by Wbmp. It covers packed
 * rows where a 1 bit is white, decoded into an ie1g buffer, and the record fields the reader
 * resets. It also covers refused headers that leave no bitmap, rasters cut short that keep their
 * rows, and a header-only read that allocates nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "formats/pnm/pnm.h"
#include "support/reader_run.h"

namespace velkaro {
namespace {

using testing::TReaderRun;

// Appends `rasterBytes` copies of `fill` to the header bytes, which are taken by value so the
// caller's vector is left alone.
std::vector<uint8_t> Wbmp(std::vector<uint8_t> header, size_t rasterBytes, uint8_t fill) {
    header.insert(header.end(), rasterBytes, fill);
    return header;
}

// Width bytes 0x82, 0x2C form a multi-byte integer: 0x82 has its top bit set, so (0x02 << 7) |
// 0x2C = 300. Each row is 300 / 8 rounded up = 38 bytes, and the raster starts at byte 5. Pixel
// 299 is bit 299 − 37 · 8 = 3 of the row's last byte, counted from the top bit, hence 0b00010000.
TEST(WbmpReader, RowsOfPackedBitsOneWhite) {
    // 300 × 2: the width takes two bytes and each row 38.
    std::vector<uint8_t> bytes = Wbmp({0, 0, 0x82, 0x2C, 2}, 76, 0);
    bytes[5] = 0b10000000;       // top row: first pixel white
    bytes[5 + 37] = 0b00010000;  // last byte of the top row: pixel 299 white
    bytes[5 + 38] = 0b01000000;  // bottom row: second pixel white
    TReaderRun run;
    // The DPI and palette are preset so the checks can see the reader reset them.
    run.params.SetDpiX(72);
    run.params.Palette = {TRGB{}};
    run.Read(ReadWbmp, bytes);
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.Width, 300);
    EXPECT_EQ(run.params.StoredHeight, 2);
    EXPECT_EQ(run.params.BitsPerSample, 1);
    EXPECT_EQ(run.params.SamplesPerPixel, 1);
    EXPECT_EQ(run.params.DpiX(), DefaultDpiX);
    EXPECT_EQ(run.params.PaletteCount(), 0);
    ASSERT_EQ(run.bitmap.PixelFormat(), ie1g);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool white = (y == 0 && (x == 0 || x == 299)) || (y == 1 && x == 1);
            EXPECT_EQ(run.bitmap.Pixels_ie1g(x, y), white) << x << "," << y;
        }
    }
}

// Refused: type 1, a fixed-header byte with its top bit set, zero sides, a header cut after the
// width, and a size built from 7-bit groups (2^28 − 1 wide by 2^21 − 1 high) with only 11 raster
// bytes behind it.
TEST(WbmpReader, BadHeadersAbortWithoutAllocating) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"type 1", Wbmp({1, 0, 8, 1}, 1, 0)},
        {"fixed header set", Wbmp({0, 0x80, 1, 8, 1}, 1, 0)},
        {"zero width", Wbmp({0, 0, 0, 1}, 1, 0)},
        {"zero height", Wbmp({0, 0, 8, 0}, 1, 0)},
        {"header cut short", {0, 0, 8}},
        {"size the data cannot back",
         Wbmp({0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F}, 11, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.Read(ReadWbmp, c.bytes);
        EXPECT_TRUE(run.aborting);
        EXPECT_TRUE(run.bitmap.IsEmpty());
    }
}

// The picture is 8 × 3 with one byte per row, but only two 0xFF bytes are present: rows 0 and 1
// are white and row 2 stays black. A header-only read still reports height 3.
TEST(WbmpReader, CutShortKeepsTheRowsItHasAndHeaderOnlyAllocatesNothing) {
    const std::vector<uint8_t> bytes = Wbmp({0, 0, 8, 3}, 2, 0xFF);
    TReaderRun header;
    header.Read(ReadWbmp, bytes, true);
    EXPECT_FALSE(header.aborting);
    EXPECT_TRUE(header.bitmap.IsEmpty());
    EXPECT_EQ(header.params.Height, 3);

    TReaderRun run;
    run.Read(ReadWbmp, bytes);
    EXPECT_FALSE(run.aborting);
    EXPECT_TRUE(run.bitmap.Pixels_ie1g(7, 1));
    EXPECT_FALSE(run.bitmap.Pixels_ie1g(0, 2));
}

}  // namespace
}  // namespace velkaro
