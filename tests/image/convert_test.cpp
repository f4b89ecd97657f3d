/*
 * Tests row and whole-buffer pixel-format conversion. ConvertRow converts one row between two
 * formats with no palette or picture at hand and returns false for pairs that need one;
 * hand-worked values with CMYK profile conversion off, grey and colour round trips and untouched
 * targets on refusal check it. ConvertPixels fills an allocated target bitmap from a source; its
 * tests cover palette sources, grey to indexed, quantised round trips, threshold and ordered
 * bilevel output, file-located storage and moving the alpha channel. MakeBitmap chooses memory or
 * a temporary file through the storage threshold, and WriteRows and ReadRow reach pixels through
 * ScanRow.
 */
#include "image/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "image/colorrow.h"

namespace velkaro {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the values' bytes in host byte order, the layout the converter reads from memory; Words
// and Floats build 16-bit and float rows with it.
template <typename T>
Bytes Raw(std::initializer_list<T> values) {
    Bytes bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
Bytes Words(std::initializer_list<uint16_t> v) {
    return Raw(v);
}
Bytes Floats(std::initializer_list<float> v) {
    return Raw(v);
}

// SetUp turns CmykProfileConversion off and saves the old value; TearDown restores it, so later
// tests see the setting unchanged.
class FormulaCmyk : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = CmykProfileConversion.exchange(false); }
    void TearDown() override { CmykProfileConversion = saved_; }

  private:
    bool saved_ = true;
};

// width is the pixel count; source and expected each hold that many pixels of their format.
struct RowCase {
    TIEPixelFormat from;
    Bytes source;
    TIEPixelFormat to;
    Bytes expected;
    int32_t width = 1;
};

// Hand-computed values for every direct rule and for conversions through ie24RGB.
TEST_F(FormulaCmyk, RowConversionsMatchHandComputedValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked: ieRGB48 stores R,G,B with each byte times 257, so R 30 gives 7710 first; CMYK takes
    // K' 30 from the largest channel, then 30*255/30 = 255, 20*255/30 = 170, 10*255/30 = 85; ie32f
    // 0.5 truncates to 127 or 32767; CMYK 200,100,50,128 gives B 25, G 50, R 100, and grey (2100 +
    // 3550 + 200) div 100 = 58; ieRGB32 to ie24RGB drops the fourth byte.
    const RowCase cases[] = {
        // From B 10, G 20, R 30.
        {ie24RGB, {10, 20, 30}, ie8g, {21}},               // (21*30 + 71*20 + 8*10) div 100
        {ie24RGB, {10, 20, 30}, ieGray16, Words({5492})},  // 21370 * 257 div 1000
        {ie24RGB, {10, 20, 30}, ie32f, Floats({float(21.404 / 255)})},
        {ie24RGB, {10, 20, 30}, ieRGB48, Words({7710, 5140, 2570})},
        {ie24RGB, {10, 20, 30}, ieRGB32, {10, 20, 30, 255}},
        {ie24RGB, {10, 20, 30}, ieCMYK, {255, 170, 85, 30}},
        {ie24RGB, {255, 255, 255, 0, 0, 0}, ieCIELab, {255, 0, 0, 0, 0, 0}, 2},
        // 1-bit: set bits are white.
        {ie1g, {0xA0}, ie24RGB, {255, 255, 255, 0, 0, 0, 255, 255, 255}, 3},
        {ie1g, {0x80}, ie8g, {255, 0}, 2},
        {ie1g, {0x80}, ieGray16, Words({65535, 0}), 2},
        {ie1g, {0x80}, ie32f, Floats({1.0f, 0.0f}), 2},
        {ie1g, {0x80}, ieRGB48, Words({65535, 65535, 65535})},
        {ie1g, {0x80}, ieCIELab, {255, 0, 0}},
        // Grey formats.
        {ie8g, {128}, ieGray16, Words({32896})},
        {ieGray16, Words({32896}), ie8g, {128}},
        {ie8g, {7}, ie24RGB, {7, 7, 7}},
        {ie8g, {51}, ie32f, Floats({0.2f})},
        {ie8g, {51}, ieRGB48, Words({13107, 13107, 13107})},
        {ie8g, {255, 0}, ieCMYK, {255, 255, 255, 255, 0, 0, 0, 1}, 2},
        {ieGray16, Words({32896}), ie24RGB, {128, 128, 128}},
        {ieGray16, Words({13107}), ie32f, Floats({0.2f})},
        {ieGray16, Words({1234}), ieRGB48, Words({1234, 1234, 1234})},
        {ieGray16, Words({65535}), ieCIELab, {255, 0, 0}},
        {ie32f, Floats({0.5f}), ie8g, {127}},
        {ie32f, Floats({0.5f}), ieGray16, Words({32767})},
        {ie32f, Floats({0.5f}), ieRGB48, Words({32767, 32767, 32767})},
        {ie32f, Floats({0.5f}), ie24RGB, {127, 127, 127}},
        {ie32f, Floats({1.5f, -1.0f, nan}), ie8g, {255, 0, 0}, 3},  // clamped to 0..1
        // 16-bit colour.
        {ieRGB48, Words({1000, 2000, 3000}), ie24RGB, {11, 7, 3}},
        {ieRGB48, Words({1000, 2000, 3000}), ieGray16, Words({1863})},
        {ieRGB48, Words({1000, 2000, 3000}), ie8g, {6}},  // grey8 of the high bytes
        {ieRGB48, Words({1000, 2000, 3000}), ie32f, Floats({float(1859.6 / 65535)})},
        {ieRGB48, Words({65535, 65535, 65535}), ie32f, Floats({1.0f})},
        {ieRGB48, Words({65535, 65535, 65535}), ieCMYK, {255, 255, 255, 255}},
        // CMYK, Lab and 32-bit colour.
        {ieCMYK, {200, 100, 50, 128}, ie24RGB, {25, 50, 100}},
        {ieCMYK, {200, 100, 50, 128}, ie8g, {58}},
        {ieCMYK, {255, 255, 255, 255}, ieRGB32, {255, 255, 255, 255}},
        {ieCMYK, {0, 0, 0, 255}, ieRGB48, Words({0, 0, 0})},
        {ieCIELab, {255, 0, 0, 0, 0, 0}, ie24RGB, {255, 255, 255, 0, 0, 0}, 2},
        {ieCIELab, {255, 0, 0}, ie8g, {255}},
        {ieRGB32, {1, 2, 3, 99}, ie24RGB, {1, 2, 3}},
        {ieRGB32, {1, 2, 3, 99}, ie8g, {2}},
        {ieRGB32, {0, 0, 255, 0}, ieCMYK, {255, 0, 0, 255}},
    };
    for (const RowCase& c : cases) {
        // Prefilled with 0xEE so any byte the converter leaves unwritten shows as a mismatch.
        Bytes target(c.expected.size(), 0xEE);
        ASSERT_TRUE(ConvertRow(c.from, c.source.data(), c.to, target.data(), c.width));
        EXPECT_EQ(target, c.expected) << "format " << int(c.from) << " -> " << int(c.to);
    }
}

TEST(ConvertRow, RefusesPairsThatNeedAPaletteOrThePicture) {
    // Each of these pairs must return false, and the target must keep all eight 0xEE bytes.
    Bytes source(8), target(8, 0xEE);
    EXPECT_FALSE(ConvertRow(ie8p, source.data(), ie24RGB, target.data(), 1));
    EXPECT_FALSE(ConvertRow(ie24RGB, source.data(), ie8p, target.data(), 1));
    EXPECT_FALSE(ConvertRow(ie24RGB, source.data(), ie1g, target.data(), 1));
    EXPECT_FALSE(ConvertRow(ieNone, source.data(), ie24RGB, target.data(), 1));
    EXPECT_EQ(target, Bytes(8, 0xEE));
}

TEST(ConvertRow, LosslessPairsRoundTripEveryGreyLevel) {
    Bytes grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = static_cast<uint8_t>(i);
    // Each format must bring all 256 grey levels back exactly; middle holds 256*8 bytes, more than
    // the six per pixel of ieRGB48, the widest here.
    for (TIEPixelFormat via : {ieGray16, ie32f, ieRGB48, ie24RGB, ieRGB32, ieCMYK}) {
        // Profile conversion is off only around the two conversions, so the CMYK leg uses the
        // formula.
        const bool saved = CmykProfileConversion.exchange(false);
        Bytes middle(256 * 8), back(256);
        ASSERT_TRUE(ConvertRow(ie8g, grey.data(), via, middle.data(), 256));
        ASSERT_TRUE(ConvertRow(via, middle.data(), ie8g, back.data(), 256));
        CmykProfileConversion = saved;
        EXPECT_EQ(back, grey) << "through format " << int(via);
    }
}

// B,G,R grid with `step` between levels on each channel; step 15 gives 18 levels and 5832 pixels.
Bytes ColourGrid(int step) {
    Bytes bgr;
    for (int b = 0; b < 256; b += step)
        for (int g = 0; g < 256; g += step)
            for (int r = 0; r < 256; r += step)
                bgr.insert(bgr.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    return bgr;
}

TEST(ConvertRow, ColourRoundTrips) {
    const Bytes bgr = ColourGrid(15);
    const auto width = static_cast<int32_t>(bgr.size() / 3);
    for (TIEPixelFormat via : {ieRGB48, ieRGB32}) {
        // middle is twice the ie24RGB size, room for ieRGB48's six bytes per pixel; both formats
        // must round-trip exactly.
        Bytes middle(bgr.size() * 2), back(bgr.size());
        ConvertRow(ie24RGB, bgr.data(), via, middle.data(), width);
        ConvertRow(via, middle.data(), ie24RGB, back.data(), width);
        EXPECT_EQ(back, bgr) << "through format " << int(via);
    }
    Bytes lab(bgr.size()), back(bgr.size());
    ConvertRow(ie24RGB, bgr.data(), ieCIELab, lab.data(), width);
    ConvertRow(ieCIELab, lab.data(), ie24RGB, back.data(), width);
    // 8-bit Lab with truncated a* and b* is coarse where sRGB is steep (saturated colours
    // with one channel near 0), so only the bulk of the channels must come back closely.
    size_t far = 0;
    double total = 0;
    for (size_t i = 0; i < bgr.size(); ++i) {
        const int d = std::abs(bgr[i] - back[i]);
        far += d > 4;
        total += d;
    }
    // Fewer than one value in twenty may be off by more than 4, and the mean difference must stay
    // under 1.5.
    EXPECT_LT(far, bgr.size() / 20);
    EXPECT_LT(total / bgr.size(), 1.5);
}

// ---- whole buffers ----

// A buffer in the memory location, or in a temporary file when `inFile` is set (there a row
// address is only valid until the next ScanRow, which the conversion must respect).
std::unique_ptr<TIEBitmap> MakeBitmap(int width, int height, TIEPixelFormat format,
                                      bool inFile = false) {
    auto bitmap = std::make_unique<TIEBitmap>();
    // Threshold 0 sends any allocation to a temporary file and 2^40 bytes keeps these small
    // bitmaps in memory; the check below confirms which one happened.
    bitmap->SetStorageThreshold(inFile ? 0 : int64_t{1} << 40);
    EXPECT_TRUE(bitmap->Allocate(width, height, format));
    EXPECT_EQ(bitmap->Location(), inFile ? ieTempFile : ieMemoryBuffer);
    return bitmap;
}

void WriteRows(TIEBitmap& bitmap, const std::vector<Bytes>& rows) {
    // Each row is copied into the address ScanRow returns for it before the next ScanRow call, as
    // the file case requires.
    for (size_t y = 0; y < rows.size(); ++y)
        std::memcpy(bitmap.ScanRow(static_cast<int>(y)), rows[y].data(), rows[y].size());
    bitmap.ReleaseRows();
}

Bytes ReadRow(TIEBitmap& bitmap, int y, size_t bytes) {
    const uint8_t* row = bitmap.ScanRow(y);
    // The bytes are copied at once, because for file storage the address need not survive another
    // ScanRow.
    return Bytes(row, row + bytes);
}

std::unique_ptr<TIEBitmap> Converted(TIEBitmap& source, TIEPixelFormat to, bool inFile = false) {
    auto target = MakeBitmap(source.Width(), source.Height(), to, inFile);
    // The target takes the source's size in the requested format; ConvertPixels fills it.
    ConvertPixels(*target, source);
    return target;
}

TEST(ConvertPixels, PaletteSourcesUseTheirEntries) {
    auto source = MakeBitmap(3, 1, ie8p);
    source->SetPaletteColor(0, TRGB{10, 20, 30});
    source->SetPaletteColor(7, TRGB{255, 0, 0});
    WriteRows(*source, {{7, 0, 200}});  // entry 200 was never set: black
    EXPECT_EQ(ReadRow(*Converted(*source, ie24RGB), 0, 9), (Bytes{255, 0, 0, 10, 20, 30, 0, 0, 0}));
    // Entry 0 (B 10, G 20, R 30) gives grey 21 as in the row tests, and entry 7 gives the Grey8
    // value for its colour.
    EXPECT_EQ(ReadRow(*Converted(*source, ie8g), 0, 3), (Bytes{Grey8(0, 0, 255), 21, 0}));
}

TEST(ConvertPixels, GreySourcesToIndexedGetTheirPalette) {
    auto bilevel = MakeBitmap(10, 1, ie1g);
    // 0xA5 0x40 is the bits 10100101 01 read from the top bit down; set bits must become entry 1
    // (white) and clear bits entry 0 (black).
    WriteRows(*bilevel, {{0xA5, 0x40}});
    auto indexed = Converted(*bilevel, ie8p);
    EXPECT_EQ(indexed->GetPaletteColor(0), (TRGB{0, 0, 0}));
    EXPECT_EQ(indexed->GetPaletteColor(1), (TRGB{255, 255, 255}));
    EXPECT_EQ(ReadRow(*indexed, 0, 10), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}));

    auto grey16 = MakeBitmap(2, 1, ieGray16);
    WriteRows(*grey16, {Words({32896, 65535})});
    // A 16-bit grey source gets a 256-entry grey ramp and takes its high byte as the index: 32896
    // gives 128, 65535 gives 255.
    indexed = Converted(*grey16, ie8p);
    EXPECT_EQ(ReadRow(*indexed, 0, 2), (Bytes{128, 255}));
    for (int i : {0, 77, 255})
        EXPECT_EQ(indexed->GetPaletteColor(i), (TRGB{uint8_t(i), uint8_t(i), uint8_t(i)}));
}

// 200 distinct colours survive ie24RGB -> ie8p -> ie24RGB unchanged, in memory and in a file.
TEST(ConvertPixels, IndexedRoundTripOfFewColoursIsExact) {
    for (bool inFile : {false, true}) {
        auto source = MakeBitmap(25, 16, ie24RGB, inFile);
        std::vector<Bytes> rows;
        for (int y = 0; y < 16; ++y) {
            Bytes row;
            for (int x = 0; x < 25; ++x) {
                // c = (y*25 + x) mod 200 over 400 pixels uses each of 200 colours twice; c*7 wraps
                // in a byte, but c alone in the first byte keeps them distinct.
                const int c = (y * 25 + x) % 200;
                row.insert(row.end(), {uint8_t(c), uint8_t(c * 7), uint8_t(255 - c)});
            }
            rows.push_back(row);
        }
        WriteRows(*source, rows);
        auto indexed = Converted(*source, ie8p, inFile);
        auto back = Converted(*indexed, ie24RGB, inFile);
        for (int y = 0; y < 16; ++y) EXPECT_EQ(ReadRow(*back, y, 75), rows[y]) << y;
    }
}

// Threshold method: grey8 of the mean colour (row means first, integer divisions).
TEST(ConvertPixels, BilevelThresholdAtTheMeanGrey) {
    auto source = MakeBitmap(4, 2, ie8g);
    // Row means 138 (555 div 4) and 45 (181 div 4): threshold 91. A mean over all pixels
    // (736 div 8 = 92) would turn the first pixel of row 1 black.
    WriteRows(*source, {{0, 100, 200, 255}, {91, 90, 0, 0}});
    // A new bitmap reports setting 1, the threshold method this test relies on.
    ASSERT_EQ(source->DitherSetting(), 1);
    auto bilevel = Converted(*source, ie1g);
    // With threshold 91, pixels 100, 200 and 255 of row 0 are white, bits 0111 giving 0x70; in row
    // 1 only 91 reaches it, giving 0x80, so a grey equal to the threshold is white.
    EXPECT_EQ(ReadRow(*bilevel, 0, 1), Bytes{0x70});
    EXPECT_EQ(ReadRow(*bilevel, 1, 1), Bytes{0x80});

    auto colour = MakeBitmap(3, 1, ie24RGB);  // greys 21, 0, 255; mean colour grey 91
    WriteRows(*colour, {{10, 20, 30, 0, 0, 0, 255, 255, 255}});
    // Only the third pixel (grey 255) reaches 91, setting bit 5 of the byte: 0x20.
    EXPECT_EQ(ReadRow(*Converted(*colour, ie1g), 0, 1), Bytes{0x20});
}

// Ordered dither: a flat grey v lights exactly v div 4 cells of every 8 x 8 tile, following
// the matrix indexed [x mod 8][y mod 8].
TEST(ConvertPixels, BilevelOrderedDitherFollowsTheMatrix) {
    // Levels 0, 160, 128 and 255 light 0, 40, 32 and 63 cells per tile; the 16 x 16 bitmap holds
    // four tiles, hence 4*(level >> 2).
    for (uint8_t level : {0, 40 * 4, 128, 255}) {
        auto source = MakeBitmap(16, 16, ie8g);
        // Setting 0 selects the ordered dither for this source.
        source->SetDitherSetting(0);
        WriteRows(*source, std::vector<Bytes>(16, Bytes(16, level)));
        auto bilevel = Converted(*source, ie1g);
        int white = 0;
        for (int y = 0; y < 16; ++y) {
            const Bytes row = ReadRow(*bilevel, y, 2);
            // Pixel x is bit 7 - (x & 7) of byte x >> 3, the top bit first.
            for (int x = 0; x < 16; ++x) white += (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        EXPECT_EQ(white, 4 * (level >> 2)) << int(level);
        if (level == 160) {  // s = 40: D[1][0] = 48 stays black, D[0][1] = 32 turns white
            EXPECT_EQ(ReadRow(*bilevel, 0, 1)[0] & 0x40, 0);
            EXPECT_EQ(ReadRow(*bilevel, 1, 1)[0] & 0x80, 0x80);
        }
    }
}

// Conversions through ie24RGB give the same pixels from a temporary file as from memory.
TEST(ConvertPixels, FileLocatedBuffersMatchMemory) {
    // Formula CMYK in both bitmaps, so memory and file differ only in their storage.
    const bool saved = CmykProfileConversion.exchange(false);
    std::vector<Bytes> rows;
    for (int y = 0; y < 5; ++y) {
        Bytes row;
        // i*29 + y*11 wraps in a byte, giving varied values for the 7 pixels of 4 bytes in each
        // row.
        for (int i = 0; i < 7 * 4; ++i) row.push_back(static_cast<uint8_t>(i * 29 + y * 11));
        rows.push_back(row);
    }
    for (TIEPixelFormat to : {ie8g, ieCIELab, ie1g, ie8p}) {
        auto inMemory = MakeBitmap(7, 5, ieCMYK);
        auto inFile = MakeBitmap(7, 5, ieCMYK, true);
        WriteRows(*inMemory, rows);
        WriteRows(*inFile, rows);
        auto fromMemory = Converted(*inMemory, to);
        auto fromFile = Converted(*inFile, to, true);
        // Compares RowSize bytes, a full row of the target format.
        const auto bytes = static_cast<size_t>(fromMemory->RowSize());
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(ReadRow(*fromFile, y, bytes), ReadRow(*fromMemory, y, bytes))
                << int(to) << " row " << y;
    }
    CmykProfileConversion = saved;
}

TEST(ConvertPixels, AlphaChannelMovesToTheResult) {
    auto source = MakeBitmap(2, 2, ie24RGB);
    // Only this alpha byte is set to 7; the result must show 255 elsewhere.
    source->AlphaChannel()->ScanRow(1)[1] = 7;
    auto target = Converted(*source, ie8g);
    // The alpha channel moves: the source no longer has one and the target carries its values.
    EXPECT_FALSE(source->HasAlphaChannel());
    ASSERT_TRUE(target->HasAlphaChannel());
    EXPECT_EQ(target->AlphaChannel()->ScanRow(1)[1], 7);
    EXPECT_EQ(target->AlphaChannel()->ScanRow(0)[0], 255);
}

}  // namespace
}  // namespace velkaro
