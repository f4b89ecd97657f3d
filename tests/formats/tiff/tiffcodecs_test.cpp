// The strip codecs through whole pages: PackBits, LZW, deflate with the predictor, and the fax
// schemes on hand-assembled bit streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "base/errors.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiffbuilder.h"
#include "formats/tiff/tifflzw.h"

namespace velkaro {
namespace {

using testing::TTiffBuilder;
using testing::TTiffPage;
using testing::TTiffRead;

// A single-page file in the chosen byte order; little-endian by default.
std::vector<uint8_t> OnePage(const TTiffPage& page, bool big = false) {
    TTiffBuilder builder(big);
    builder.pages.push_back(page);
    return builder.Build();
}

// Bits written high bit first, from strings of '0' and '1' (spaces ignored).
std::vector<uint8_t> Bits(const std::string& text) {
    std::vector<uint8_t> bytes;
    int count = 0;
    for (const char c : text) {
        if (c != '0' && c != '1') continue;
        // A new byte is started every 8 bits. Bits in the last byte that are never set stay 0, so
        // "101" gives 0xA0.
        if (count % 8 == 0) bytes.push_back(0);
        if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (count % 8));
        ++count;
    }
    return bytes;
}

// A TIFF-flavoured LZW encoder (early code-width change, clear at 4094) for round trips.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    uint64_t buffer = 0;
    int bits = 0;
    int width = 9;
    // Codes are packed high bit first at the current width. `buffer` keeps only up to 7 leftover
    // bits between calls, so the widest 12-bit code still fits.
    const auto put = [&](uint32_t code) {
        buffer = buffer << width | code;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(buffer >> (bits - 8)));
            bits -= 8;
        }
    };
    std::map<std::pair<int, uint8_t>, int> table;
    int next = 258;
    // The stream starts with the clear code 256 and ends with the end code 257, as `put(257)`
    // below shows. New table entries therefore start at 258.
    put(256);
    int prefix = -1;
    for (const uint8_t byte : data) {
        if (prefix < 0) {
            prefix = byte;
            continue;
        }
        // Known strings grow the prefix without output. Only a miss emits the prefix's code and
        // adds the extended string.
        if (auto found = table.find({prefix, byte}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(static_cast<uint32_t>(prefix));
        table[{prefix, byte}] = next++;
        // The width grows as soon as the next free code needs more bits, one code earlier than
        // plain LZW. Adding entry 511 makes next 512, so the following code is sent in 10 bits.
        if (next >= (1 << width) && width < 12) ++width;
        // At 4094 entries the encoder sends a clear code, at the 12-bit width then in use, and
        // starts a fresh table at 9 bits.
        if (next >= 4094) {
            put(256);
            table.clear();
            next = 258;
            width = 9;
        }
        prefix = byte;
    }
    if (prefix >= 0) put(static_cast<uint32_t>(prefix));
    put(257);
    // The last partial byte is flushed with zero bits in its low end.
    if (bits > 0) out.push_back(static_cast<uint8_t>(buffer << (8 - bits)));
    return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    // `compressBound` gives zlib's worst-case size, and `compress` writes a zlib stream with
    // header and checksum. The size is then cut to what was written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed, int spread) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    // A fixed seed gives the same bytes on every run, and each value is below `spread`.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % static_cast<uint32_t>(spread));
    return bytes;
}

TEST(TiffPackBits, RunsStopAtTheRowEnd) {
    // Row 1: a run of 4 for a row of 3 (the extra byte is dropped); row 2: the next control
    // byte, a literal of 3.
    const std::vector<uint8_t> data = {0xFD, 7, 2, 1, 2, 3};
    // Compression 32773 is PackBits, and 0xFD is -3, meaning "repeat the next byte 4 times". The
    // reader must stop that run after the row's 3 bytes.
    TTiffRead read(OnePage(TTiffPage::Picture(3, 2, 1, 8, 32773, 1, data)), true);
    ASSERT_FALSE(read.aborting);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(read.bitmap.Pixels_ie8(x, 0), 7);
    EXPECT_EQ(read.bitmap.Pixels_ie8(0, 1), 1);
    EXPECT_EQ(read.bitmap.Pixels_ie8(2, 1), 3);
}

TEST(TiffLzw, RoundTripThroughEveryCodeWidth) {
    // Random bytes of a small alphabet grow the table past 511, 1023 and 2047 and clear it.
    const std::vector<uint8_t> pixels = RandomBytes(64 * 200, 7, 6);
    // Compression 5 is LZW. 64×200 bytes with only 6 distinct values give long repeats, so the
    // table fills quickly.
    TTiffRead read(OnePage(TTiffPage::Picture(64, 200, 1, 8, 5, 1, LzwEncode(pixels))), true);
    ASSERT_FALSE(read.aborting);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(read.bitmap.Pixels_ie8(x, y), pixels[static_cast<size_t>(y * 64 + x)])
                << x << "," << y;
        }
    }
}

// Bytes 0 to 253 emit 253 codes. Each adds an entry (258 to 510). The following byte 0 adds entry
// 511, so "0 1" (code 258) goes out at 10 bits.
TEST(TiffLzw, TableOf511EntriesSwitchesToTenBits) {
    // The codes of bytes 0..253 fill the table to 511 entries; "0 1" (code 258) follows in
    // 10 bits.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 254; ++i) pixels.push_back(static_cast<uint8_t>(i));
    pixels.push_back(0);
    pixels.push_back(1);  // "0 1" is code 258, sent as 10 bits
    const auto encoded = LzwEncode(pixels);
    // The decoder keeps its state through this pointer between calls. Calling it with no data and
    // a count of 0 releases the state and resets the pointer to null, as the check below shows.
    TTiffLzwState* state = nullptr;
    const uint8_t* row = DecodeTiffLzw(encoded.data(), static_cast<int64_t>(encoded.size()),
                                       static_cast<int32_t>(pixels.size()), state, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), row));
    DecodeTiffLzw(nullptr, 0, 0, state, 1);
    EXPECT_EQ(state, nullptr);
}

TEST(TiffLzw, BrokenCodesFailTheLoadKeepingEarlierRows) {
    // Clear, byte 9, then code 300 (beyond the table).
    const std::vector<uint8_t> data = Bits("100000000 000001001 100101100");
    TTiffPage page = TTiffPage::Picture(1, 2, 1, 8, 5, 1, data);
    TTiffRead read(OnePage(page), true);
    EXPECT_TRUE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie8(0, 0), 9);
}

TEST(TiffDeflate, PredictorIsUndoneForBothDeflateCodes) {
    const std::vector<uint8_t> rgb = {10, 20, 30, 15, 25, 35, 5, 5, 5};
    std::vector<uint8_t> differenced = rgb;
    // Each sample is replaced by its difference from the same sample 3 bytes earlier (one RGB
    // pixel back). The first pixel stays as is, so pixel 1's red becomes 15 - 10 = 5.
    for (size_t i = 8; i >= 3; --i) differenced[i] = static_cast<uint8_t>(rgb[i] - rgb[i - 3]);
    // Codes 8 and 32946 are both deflate compression in TIFF. The reader must undo Predictor 2
    // (tag 317) for either one.
    for (const uint32_t compression : {8u, 32946u}) {
        TTiffPage page = TTiffPage::Picture(3, 1, 3, 8, compression, 2, Deflate(differenced));
        page.Short(317, {2});
        TTiffRead read(OnePage(page));
        ASSERT_FALSE(read.aborting) << compression;
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(1, 0), (TRGB{35, 25, 15})) << compression;
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(2, 0), (TRGB{5, 5, 5})) << compression;
    }
}

TEST(TiffDeflate, BrokenStreamRaisesWithZlibsMessage) {
    // The bytes 0x78 0x9C are a valid zlib header. The 0xFF bytes that follow are not valid
    // deflate data, so zlib reports Z_DATA_ERROR, and the error text must be zlib's own message.
    const auto bytes =
        OnePage(TTiffPage::Picture(4, 1, 1, 8, 8, 1, {0x78, 0x9C, 0xFF, 0xFF, 0xFF}));
    try {
        TTiffRead read(bytes);
        FAIL() << "no exception";
    } catch (const EZDecompressionError& error) {
        EXPECT_STREQ(error.what(), zError(Z_DATA_ERROR));
    }
}

// --- fax schemes (rows of 8 pixels; 1 bits white) ---------------------------------------------

// White 2, black 1, white 5 (1-D) = 0111 010 1100; the same row coded against itself (2-D)
// is three V0 codes.
constexpr const char* kEol = "000000000001";

TEST(TiffFax, GroupThreeRowsAlternateOneAndTwoDimensional) {
    // After each EOL, one bit picks the coding for the next row: 1 means 1-D and 0 means 2-D
    // against the row above. Here the rows are 1-D, 2-D, 2-D, 1-D, and the last row is white 5,
    // black 1, white 2.
    const std::string stream = std::string(kEol) + "1" + "0111 010 1100" + kEol + "0" + "111" +
                               kEol + "0" + "111" + kEol + "1" + "1100 010 0111";
    TTiffPage page = TTiffPage::Picture(8, 4, 1, 1, 3, 0, Bits(stream));
    // Tag 292 (T4Options) with bit 0 set allows 2-D coded rows in Group 3 data.
    page.Long(292, {1});
    TTiffRead read(OnePage(page));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.params.TiffCompression, 3);
    const uint8_t expected[] = {0b11011111, 0b11011111, 0b11011111, 0b11111011};
    for (int y = 0; y < 4; ++y) EXPECT_EQ(read.bitmap.ScanRow(y)[0], expected[y]) << y;
}

TEST(TiffFax, GroupFourStripStartsFromAWhiteReference) {
    // "001" is horizontal mode, followed by white 2 and black 1 runs. The final "1" is a V0 code
    // for the changing element that ends the black run.
    TTiffPage page = TTiffPage::Picture(8, 2, 1, 1, 4, 0, Bits("001 0111 010 1"));
    page.strips.push_back(Bits("111"));  // against a white reference: an all-white row
    // With RowsPerStrip 1, each row is its own strip. The second row must decode against an
    // all-white reference, not against row 0.
    page.Long(278, {1});
    TTiffRead read(OnePage(page));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.ScanRow(0)[0], 0b11011111);
    EXPECT_EQ(read.bitmap.ScanRow(1)[0], 0xFF);
}

TEST(TiffFax, ModifiedHuffmanRowsStartOnByteBoundaries) {
    // Row 1, padding to the byte end, row 2.
    const std::vector<uint8_t> data = Bits("0111 010 1100 00000 1100 010 0111");
    TTiffRead read(OnePage(TTiffPage::Picture(8, 2, 1, 1, 2, 0, data)));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.ScanRow(0)[0], 0b11011111);
    EXPECT_EQ(read.bitmap.ScanRow(1)[0], 0b11111011);
}

// The 16-bit files come from the test data folder. Both must decode to x·1700 + y·900, truncated
// to 16 bits.
TEST(TiffSixteenBit, BigEndianLzwWithPredictorMatchesItsLittleEndianTwin) {
    const auto load = [](const char* name) {
        std::ifstream file(std::string(VELKARO_TEST_DATA) + "/tiff/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    };
    TTiffRead little(load("grey16-lzw-p2.tif"), true);
    TTiffRead big(load("grey16-lzw-p2-be.tif"), true);
    ASSERT_FALSE(little.aborting);
    ASSERT_FALSE(big.aborting);
    EXPECT_FALSE(big.params.TiffLittleEndian);
    ASSERT_EQ(big.bitmap.PixelFormat(), ieGray16);
    for (int y = 0; y < little.bitmap.Height(); ++y) {
        for (int x = 0; x < little.bitmap.Width(); ++x) {
            const uint16_t expected = static_cast<uint16_t>(x * 1700 + y * 900);
            ASSERT_EQ(little.bitmap.Pixels_ieGray16(x, y), expected);
            ASSERT_EQ(big.bitmap.Pixels_ieGray16(x, y), expected);
        }
    }
}

}  // namespace
}  // namespace velkaro
