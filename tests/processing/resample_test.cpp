/*
 * Tests ResampleBitmap against hand-worked values and against a plain reference written here. In
 * the reference, RefContributors lists (source index, weight in 1/256 units) for each target
 * pixel. RefFiltered applies those lists horizontally into a scratch buffer, then vertically, with
 * RefValue rounding after each pass. MakeBitmap and Packed move pictures in and out as tightly
 * packed rows so results compare byte for byte. The VectorMode fixture runs each parameterised
 * test with vector loops on and off. Further sections cover the non-filtered engines, target-size
 * rules and the processor's Resample operation with undo and progress.
 */
#include "processing/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/radidarproc.h"
#include "image/vazadirer.h"
#include "processing/resample_filtered.h"
#include "processing/resample_kernels.h"

namespace velkaro {
namespace {

using Bytes = std::vector<uint8_t>;

// Rows round up to whole bytes: a 10-pixel ie1g row takes (10 × 1 + 7) / 8 = 2 bytes, and a
// 10-pixel ie24RGB row takes 30.
size_t PackedRowBytes(int width, TIEPixelFormat format) {
    return (static_cast<size_t>(width) * BitsPerPixelOf(format) + 7) / 8;
}

// A buffer filled from tightly packed rows.
std::unique_ptr<TIEBitmap> MakeBitmap(int width, int height, TIEPixelFormat format,
                                      const Bytes& packed) {
    // packed must hold height × rowBytes bytes. Rows are copied one at a time through ScanRow, so
    // the bitmap's own row layout does not matter.
    auto bitmap = std::make_unique<TIEBitmap>(width, height, format);
    const size_t rowBytes = PackedRowBytes(width, format);
    for (int y = 0; y < height; ++y) {
        std::memcpy(bitmap->ScanRow(y), packed.data() + rowBytes * y, rowBytes);
    }
    return bitmap;
}

Bytes Packed(TIEBitmap& bitmap) {
    const size_t rowBytes = PackedRowBytes(bitmap.Width(), bitmap.PixelFormat());
    Bytes packed(rowBytes * bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::memcpy(packed.data() + rowBytes * y, bitmap.ScanRow(y), rowBytes);
    }
    // Width 10 gives 10 % 8 = 2 and 0xFF00 >> 2 = 0x3FC0, which narrows to 0xC0, keeping only the
    // two pixel bits of the last byte.
    if (bitmap.PixelFormat() == ie1g && bitmap.Width() % 8 != 0) {
        // Padding bits after the last pixel carry no picture.
        const uint8_t mask = static_cast<uint8_t>(0xFF00 >> (bitmap.Width() % 8));
        for (int y = 0; y < bitmap.Height(); ++y) packed[rowBytes * y + rowBytes - 1] &= mask;
    }
    return packed;
}

Bytes Resampled(int width, int height, TIEPixelFormat format, const Bytes& packed, int newWidth,
                int newHeight, TResampleFilter filter) {
    auto source = MakeBitmap(width, height, format, packed);
    TIEBitmap target(newWidth, newHeight, format);
    ResampleBitmap(*source, target, filter, nullptr, {});
    return Packed(target);
}

// ---- plain reference of the filtered resampler, written from its description ----------

struct RefEntry {
    int index;
    int weight;
};

std::vector<std::vector<RefEntry>> RefContributors(int src, int dst, int filter) {
    const TResampleKernel kernel = KernelForFilter(filter);
    // Endpoints map onto endpoints via (dst - 1) / (src - 1), except when either side has one
    // pixel. For 2 → 3 the scale is 2, so target 1 centres on source 0.5.
    const double scale = (src == 1 || dst == 1) ? double(dst) / src : double(dst - 1) / (src - 1);
    std::vector<std::vector<RefEntry>> lists(dst);
    for (int i = 0; i < dst; ++i) {
        const double centre = i / scale;
        // When reducing, the kernel is widened by f = 1 / scale and its heights are divided by f,
        // so the weights still total about 256. For 4 → 2 the scale is 1/3, and the window is
        // three times the kernel support.
        const double w = scale >= 1 ? kernel.support : kernel.support / scale;
        const double f = 1 / scale;
        const long long left = (long long)std::floor(centre - w);
        const long long right = (long long)std::ceil(centre + w);
        for (long long j = left; j <= right; ++j) {
            long double v;
            if (scale >= 1) {
                const double x = centre - j;
                v = (long double)kernel.function(x) * 256;
            } else {
                const double x = (centre - j) / f;
                v = (long double)kernel.function(x) * 256 / f;
            }
            // Weights are rounded to whole 1/256 units, and zero weights are dropped, so the list
            // lengths vary with the kernel tails.
            const int weight = (int)std::nearbyintl(v);
            if (weight == 0) continue;
            // Indices outside the source reflect once about the edges and are then clamped. With
            // src 4: j = -1 → 1, j = 4 → 3, and j = 9 → -2 → 0.
            long long n = j;
            if (j < 0) n = -j;
            if (j >= src) n = 2LL * src - 1 - j;
            if (n < 0) n = 0;
            if (n > src - 1) n = src - 1;
            lists[i].push_back({(int)n, weight});
        }
    }
    return lists;
}

uint8_t RefValue(int sum, int total) {
    // Division is by the actual weight total, which is often 254 or 255 rather than 256, and
    // truncates toward zero. A zero total falls back to an unsigned shift by 8. The result is
    // clamped to 0..255.
    long long v = total != 0 ? sum / total : (long long)((unsigned)sum >> 8);
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Channels interleaved, rows packed.
Bytes RefFiltered(const Bytes& in, int srcW, int srcH, int dstW, int dstH, int channels,
                  int filter) {
    // The horizontal pass writes a dstW × srcH scratch image. The vertical pass then runs down its
    // columns, so every output value is rounded twice, once after each pass.
    const auto columns = RefContributors(srcW, dstW, filter);
    Bytes scratch((size_t)dstW * srcH * channels);
    for (int y = 0; y < srcH; ++y)
        for (int i = 0; i < dstW; ++i)
            for (int c = 0; c < channels; ++c) {
                int s = 0, t = 0;
                for (const RefEntry& e : columns[i]) {
                    t += e.weight;
                    s += e.weight * in[((size_t)y * srcW + e.index) * channels + c];
                }
                scratch[((size_t)y * dstW + i) * channels + c] = RefValue(s, t);
            }
    const auto rows = RefContributors(srcH, dstH, filter);
    Bytes out((size_t)dstW * dstH * channels);
    for (int r = 0; r < dstH; ++r)
        for (int i = 0; i < dstW * channels; ++i) {
            int s = 0, t = 0;
            for (const RefEntry& e : rows[r]) {
                t += e.weight;
                s += e.weight * scratch[(size_t)e.index * dstW * channels + i];
            }
            out[(size_t)r * dstW * channels + i] = RefValue(s, t);
        }
    return out;
}

// TearDown switches vector loops back on whatever the parameter was, so tests that run afterwards
// see them enabled.
class VectorMode : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { UseVectorResampling(GetParam()); }
    void TearDown() override { UseVectorResampling(true); }
};

// ---- worked examples --------------------------------------------------------------------

TEST(ResampleContributors, LanczosWeightsOfTheWorkedRows) {
    // 2 -> 3: the middle column mixes both pixels through the mirrored edge.
    const TContributorTable enlarge(2, 3, KernelForFilter(rfLanczos3));
    std::vector<std::pair<int, int>> middle;
    for (auto* e = enlarge.Begin(1); e != enlarge.End(1); ++e)
        middle.push_back({e->index, e->weight});
    const std::vector<std::pair<int, int>> expected = {{1, 6},   {1, -35}, {0, 156},
                                                       {1, 156}, {1, -35}, {0, 6}};
    EXPECT_EQ(middle, expected);
    // 6 − 35 + 156 + 156 − 35 + 6 = 254: each weight is rounded separately, so the total falls
    // short of 256.
    EXPECT_EQ(enlarge.WeightSum(1), 254);

    // 4 -> 2: scale 1/3, weights by distance 0..8 are 85 69 32 0 -12 -8 0 3 1; column 0 is
    // centred on source 0, so distances -8..8 fold back through the mirror and the clamp.
    const TContributorTable reduce(4, 2, KernelForFilter(rfLanczos3));
    std::vector<std::pair<int, int>> column0;
    for (auto* e = reduce.Begin(0); e != reduce.End(0); ++e)
        column0.push_back({e->index, e->weight});
    const std::vector<std::pair<int, int>> expected0 = {
        {3, 1},  {3, 3},  {3, -8},  {3, -12}, {2, 32}, {1, 69}, {0, 85},
        {1, 69}, {2, 32}, {3, -12}, {2, -8},  {0, 3},  {0, 1}};
    EXPECT_EQ(column0, expected0);
    EXPECT_EQ(reduce.WeightSum(0), 255);
    EXPECT_EQ(reduce.WeightSum(1), 255);
}

TEST_P(VectorMode, LanczosWorkedRows) {
    // The middle pixel of 0, 255 → 3: 255 × (6 − 35 + 156 − 35) = 23460, and 23460 / 254 = 92.36
    // truncates to 92. The one-row vertical pass then divides its own total back out, leaving 92.
    EXPECT_EQ(Resampled(2, 1, ie8g, {0, 255}, 3, 1, rfLanczos3), (Bytes{0, 92, 255}));
    EXPECT_EQ(Resampled(4, 1, ie8g, {10, 200, 30, 90}, 2, 1, rfLanczos3), (Bytes{108, 81}));
    EXPECT_EQ(Resampled(2, 1, ie24RGB, {0, 0, 0, 255, 255, 255}, 3, 1, rfLanczos3),
              (Bytes{0, 0, 0, 92, 92, 92, 255, 255, 255}));
}

// From the table: -1 derives that side from the aspect ratio. 1600 × 1200 at width 800 gives 600,
// 1000 × 333 at height 100 gives 300, and 3000 × 400 at width 5 gives 0.67, raised to 1. A
// negative other than -1 is used by its magnitude, and 0, 0 keeps the source size. Both -1, or a
// zero-width source, give no size.
TEST(ResampleSize, SizeRule) {
    struct Case {
        int32_t w, h, newW, newH, expectedW, expectedH;
    };
    const Case cases[] = {
        {1600, 1200, 800, -1, 800, 600}, {1000, 333, -1, 100, 300, 100},
        {3000, 400, 5, -1, 5, 1},        {640, 480, -1, 0, 1, 480},
        {640, 480, 0, 0, 640, 480},      {640, 480, -5, 7, 5, 7},
        {640, 480, 3, -7, 3, 7},         {60000, 60000, -1, 60000, 60000, 60000},
    };
    for (const Case& c : cases) {
        const auto size = ResampleTargetSize(c.w, c.h, c.newW, c.newH);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, c.expectedW) << c.w << "x" << c.h << " " << c.newW << "," << c.newH;
        EXPECT_EQ(size->height, c.expectedH) << c.w << "x" << c.h << " " << c.newW << "," << c.newH;
    }
    EXPECT_FALSE(ResampleTargetSize(640, 480, -1, -1));
    EXPECT_FALSE(ResampleTargetSize(0, 480, 100, 100));
}

// Interpolating kernels reproduce a picture at its own size; the others blur it.
TEST_P(VectorMode, SameSizeReproducesOrBlurs) {
    std::mt19937 random(7);
    Bytes picture(9 * 7 * 3);
    for (uint8_t& b : picture) b = static_cast<uint8_t>(random());
    // At equal size the scale is 1 and each target centre sits exactly on a source pixel, so
    // kernels that are 1 at distance 0 and 0 at other whole distances return every byte unchanged.
    for (TResampleFilter filter : {rfTriangle, rfHermite, rfLanczos3, rfNearest, rfLinear}) {
        EXPECT_EQ(Resampled(9, 7, ie24RGB, picture, 9, 7, filter), picture) << int(filter);
    }
    for (TResampleFilter filter : {rfBell, rfBSpline, rfMitchell}) {
        EXPECT_NE(Resampled(9, 7, ie24RGB, picture, 9, 7, filter), picture) << int(filter);
    }
}

TEST_P(VectorMode, OneColumnTargetIsCentredOnTheFirstColumn) {
    // Dark left half, light right half: a window around the middle would give about 128.
    Bytes row(40);
    for (int x = 0; x < 40; ++x) row[x] = x < 20 ? 0 : 255;
    // A one-pixel target takes scale dst / src = 1/40 with centre 0, so its window sits on column
    // 0 and mirrors back over the dark half.
    const Bytes column = Resampled(40, 1, ie8g, row, 1, 1, rfLanczos3);
    const Bytes expected = RefFiltered(row, 40, 1, 1, 1, 1, rfLanczos3);
    EXPECT_EQ(column, expected);
    EXPECT_LT(column[0], 64);
}

TEST_P(VectorMode, OneColumnSourceSpreadsOverEveryColumn) {
    const Bytes source = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // 1 × 3, ie24RGB
    // A one-column source takes scale dst / src = 4 across, and every index clamps to 0, so all
    // four columns must match. Down, the scale is (5 − 1) / (3 − 1) = 2, so target rows 0 and 4
    // land exactly on source rows 0 and 2.
    const Bytes out = Resampled(1, 3, ie24RGB, source, 4, 5, rfLanczos3);
    for (int r = 0; r < 5; ++r) {
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(0, std::memcmp(&out[(r * 4 + i) * 3], &out[r * 4 * 3], 3));
        }
    }
    EXPECT_EQ(0, std::memcmp(&out[0], &source[0], 3));
    EXPECT_EQ(0, std::memcmp(&out[4 * 4 * 3], &source[6], 3));
}

TEST(ResampleBitmap, OneBitPictureBecomesGreyRGB) {
    auto source = MakeBitmap(10, 2, ie1g, {0xAA, 0x80, 0x0F, 0x40});
    TIEBitmap target(15, 3, ie1g);
    ResampleBitmap(*source, target, rfLanczos3, nullptr, {});
    ASSERT_EQ(target.PixelFormat(), ie24RGB);
    // Same arithmetic as the 8-bit form on the bits read as 0 or 255.
    Bytes levels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) levels.push_back(source->Pixels_ie1g(x, y) ? 255 : 0);
    const Bytes expected = RefFiltered(levels, 10, 2, 15, 3, 1, rfLanczos3);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 15; ++i) {
            const TRGB p = target.Pixels_ie24RGB(i, r);
            EXPECT_EQ(p.r, expected[r * 15 + i]);
            EXPECT_EQ(p.g, p.r);
            EXPECT_EQ(p.b, p.r);
        }
}

// Fully transparent pixels are rewritten in place to grey 128 in the source before filtering,
// which is why the colour result matches the reference on the altered colours. Alpha is filtered
// as a separate one-channel picture and is no longer fully opaque afterwards.
TEST(ResampleBitmap, FullyTransparentPixelsTurnGreyAndAlphaFollows) {
    auto source = MakeBitmap(4, 1, ie24RGB, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255});
    source->SetAlpha(2, 0, 0);
    source->SetAlpha(3, 0, 0);
    TIEBitmap target(3, 1, ie24RGB);
    ResampleBitmap(*source, target, rfLanczos3, nullptr, {});
    EXPECT_EQ(source->Pixels_ie24RGB(2, 0), (TRGB{128, 128, 128}));
    EXPECT_EQ(source->Pixels_ie24RGB(1, 0), (TRGB{0, 0, 255}));
    const Bytes colours = {0, 0, 255, 0, 0, 255, 128, 128, 128, 128, 128, 128};
    EXPECT_EQ(Packed(target), RefFiltered(colours, 4, 1, 3, 1, 3, rfLanczos3));
    ASSERT_TRUE(target.HasAlphaChannel());
    EXPECT_EQ(Packed(*target.AlphaChannel()),
              RefFiltered({255, 255, 0, 0}, 4, 1, 3, 1, 1, rfLanczos3));
    EXPECT_FALSE(target.AlphaChannel()->Opaque());
}

// The optimised resampler against the plain reference: random pictures and sizes, every
// kernel, the three pixel forms, reducing and enlarging, vector and plain loops.
TEST_P(VectorMode, MatchesPlainReferenceBitForBit) {
    // Different seeds per parameter give the vector and plain runs different random cases.
    std::mt19937 random(GetParam() ? 11 : 12);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    struct Case {
        int srcW, srcH, dstW, dstH;
    };
    // Tall sources make the first pass's ring of rows wrap many times.
    std::vector<Case> cases = {{600, 2, 1, 1},   {2, 3, 300, 2},     {1, 5, 7, 3},     {5, 1, 2, 9},
                               {37, 300, 13, 7}, {29, 260, 31, 517}, {16, 123, 9, 122}};
    for (int n = 0; n < 30; ++n) {
        // Every third case allows source widths up to 300, and odd cases allow target widths up to
        // 300, so both strong reductions and strong enlargements occur.
        const int srcW = pick(1, n % 3 == 0 ? 300 : 40), srcH = pick(1, 40);
        cases.push_back({srcW, srcH, pick(1, n % 2 ? 300 : 40), pick(1, 40)});
    }
    int caseNumber = 0;
    for (const Case& c : cases) {
        // Filters cycle through enum values 1..8, and formats through ie24RGB, ie8g and ie1g, so
        // each pairing recurs across the cases.
        const auto filter = static_cast<TResampleFilter>(1 + caseNumber % 8);
        const TIEPixelFormat format = caseNumber % 3 == 0   ? ie24RGB
                                      : caseNumber % 3 == 1 ? ie8g
                                                            : ie1g;
        ++caseNumber;
        const size_t packedBytes = PackedRowBytes(c.srcW, format) * c.srcH;
        Bytes picture(packedBytes);
        // Smooth gradients with noise, so that both the clamps and the middle values occur.
        for (size_t k = 0; k < picture.size(); ++k) {
            picture[k] = static_cast<uint8_t>(k * 7 + pick(0, 60) + (pick(0, 9) == 0 ? 128 : 0));
        }
        // Padding bits past the last pixel are cleared, just as Packed clears them, so the source
        // holds only picture bits.
        if (format == ie1g && c.srcW % 8 != 0) {
            const size_t rowBytes = PackedRowBytes(c.srcW, format);
            for (int y = 0; y < c.srcH; ++y)
                picture[rowBytes * y + rowBytes - 1] &=
                    static_cast<uint8_t>(0xFF00 >> (c.srcW % 8));
        }
        auto source = MakeBitmap(c.srcW, c.srcH, format, picture);
        TIEBitmap target(c.dstW, c.dstH, format);
        ResampleBitmap(*source, target, filter, nullptr, {});
        Bytes actual;
        Bytes levels = picture;
        int channels = format == ie24RGB ? 3 : 1;
        // A 1-bit source comes out as grey RGB. The reference therefore runs on 0/255 levels with
        // one channel, and only the green byte of each target pixel is compared.
        if (format == ie1g) {
            levels.clear();
            for (int y = 0; y < c.srcH; ++y)
                for (int x = 0; x < c.srcW; ++x)
                    levels.push_back(source->Pixels_ie1g(x, y) ? 255 : 0);
            for (int r = 0; r < target.Height(); ++r)
                for (int i = 0; i < target.Width(); ++i)
                    actual.push_back(target.Pixels_ie24RGB(i, r).g);
        } else {
            actual = Packed(target);
        }
        Bytes expected;
        // A 1 × 1 source is expected to leave the target as allocated, so zeros are expected
        // instead of the reference.
        if (c.srcW < 2 && c.srcH < 2)
            expected.assign(actual.size(), 0);  // nothing written
        else
            expected = RefFiltered(levels, c.srcW, c.srcH, c.dstW, c.dstH, channels, filter);
        ASSERT_EQ(actual, expected) << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH
                                    << " filter " << int(filter) << " format " << int(format);
    }
}

// Every TEST_P in VectorMode runs twice, with the instances named Vector and Plain.
INSTANTIATE_TEST_SUITE_P(Loops, VectorMode, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "Plain"; });

TEST(ResampleBitmap, FileLocatedPicturesGiveTheSameResult) {
    std::mt19937 random(3);
    Bytes picture(120 * 50 * 3);
    for (uint8_t& b : picture) b = static_cast<uint8_t>(random());
    auto memory = MakeBitmap(120, 50, ie24RGB, picture);
    TIEBitmap fileSource;
    // A storage threshold of 0 places both bitmaps in temporary files, which the Location checks
    // confirm. Rows of 120 × 3 = 360 bytes are then copied in, and the result must equal the
    // in-memory run byte for byte.
    fileSource.SetStorageThreshold(0);
    fileSource.Allocate(120, 50, ie24RGB);
    ASSERT_EQ(fileSource.Location(), ieTempFile);
    for (int y = 0; y < 50; ++y) std::memcpy(fileSource.ScanRow(y), &picture[y * 360], 360);
    TIEBitmap fileTarget;
    fileTarget.SetStorageThreshold(0);
    fileTarget.Allocate(70, 33, ie24RGB);
    ASSERT_EQ(fileTarget.Location(), ieTempFile);
    ResampleBitmap(fileSource, fileTarget, rfLanczos3, nullptr, {});
    TIEBitmap memoryTarget(70, 33, ie24RGB);
    ResampleBitmap(*memory, memoryTarget, rfLanczos3, nullptr, {});
    const Bytes fromFile = Packed(fileTarget), fromMemory = Packed(memoryTarget);
    ASSERT_EQ(fromFile.size(), fromMemory.size());
    for (size_t k = 0; k < fromFile.size(); ++k) ASSERT_EQ(fromFile[k], fromMemory[k]) << k;
}

// ---- the other engines ------------------------------------------------------------------

TEST(ResampleEngines, HandComputedRows) {
    struct Case {
        const char* name;
        TIEPixelFormat format;
        int w, h;
        Bytes in;
        int newW, newH;
        TResampleFilter filter;
        Bytes expected;
    };
    const Case cases[] = {
        // Nearest neighbour: column map trunc(i × 4/3).
        {"nearest 8g", ie8g, 4, 1, {10, 20, 30, 40}, 3, 1, rfNone, {10, 20, 30}},
        {"nearest 1g", ie1g, 4, 1, {0xA0}, 8, 1, rfNone, {0xCC}},
        {"nearest rgb48",
         ieRGB48,
         2,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         3,
         1,
         rfNone,
         {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Fixed point: (255 × 65536) >> 17 = 127 halfway; boxes overlap by a pixel.
        {"linear enlarge", ie8g, 2, 1, {0, 255}, 4, 1, rfFastLinear, {0, 127, 255, 255}},
        {"linear down", ie8g, 2, 1, {255, 0}, 4, 1, rfFastLinear, {255, 127, 0, 0}},  // shift
                                                                                      // floors
        {"box reduce", ie8g, 4, 1, {10, 20, 30, 40}, 2, 1, rfFastLinear, {20, 30}},
        {"fast copy", ie24RGB, 1, 1, {1, 2, 3}, 1, 1, rfFastLinear, {1, 2, 3}},
        {"kept axis", ie8g, 3, 1, {0, 255, 9}, 3, 2, rfFastLinear, {0, 255, 9, 0, 255, 9}},
        // Projection, black wins: column 0 covers source 0, column 1 covers 0..2.
        {"project bw",
         ie24RGB,
         4,
         1,
         {200, 200, 200, 200, 200, 200, 10, 10, 10, 200, 200, 200},
         2,
         1,
         rfProjectBW,
         {0x80}},
        {"project wb", ie1g, 4, 1, {0x10}, 2, 1, rfProjectWB, {0x00}},
        {"project wb hit", ie1g, 4, 1, {0x20}, 2, 1, rfProjectWB, {0x40}},
        // Area average: 2 × 2 blocks.
        {"area 8g", ie8g, 4, 2, {0, 10, 100, 200, 20, 30, 100, 101}, 2, 1, rfBilinear, {15, 125}},
        {"area gray16", ieGray16, 2, 1, {0x00, 0x01, 0x02, 0x01}, 1, 1, rfBicubic, {0x01, 0x01}},
        {"area bilinear enlarge", ie8g, 2, 1, {0, 100}, 4, 1, rfBilinear, {0, 25, 75, 100}},
        // A pair with no engine leaves the target as allocated.
        {"no engine", ieCMYK, 1, 1, {1, 2, 3, 4}, 2, 1, rfLanczos3, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Worked examples: for nearest 1g, source bits 1010 map column i to trunc(i × 4 / 8), doubling
    // each bit to 11001100. For area 8g, (0 + 10 + 20 + 30) / 4 = 15 and (100 + 200 + 100 + 101) /
    // 4 truncates to 125.
    for (const Case& c : cases) {
        auto source = MakeBitmap(c.w, c.h, c.format, c.in);
        TIEBitmap target(c.newW, c.newH, c.format);
        ResampleBitmap(*source, target, c.filter, nullptr, {});
        EXPECT_EQ(Packed(target), c.expected) << c.name;
    }
}

TEST(ResampleEngines, OneBitLinearOrBoxGivesGrey) {
    auto source = MakeBitmap(4, 2, ie1g, {0xF0, 0x30});
    // At equal size the fast linear engine keeps the picture 1-bit and unchanged. Reducing or
    // enlarging, by contrast, turns it into grey RGB.
    TIEBitmap same(4, 2, ie1g);
    ResampleBitmap(*source, same, rfFastLinear, nullptr, {});
    EXPECT_EQ(same.PixelFormat(), ie1g);
    EXPECT_EQ(Packed(same), (Bytes{0xF0, 0x30}));

    TIEBitmap reduced(2, 1, ie1g);  // both axes reduce: box average of 0/255 bits
    ResampleBitmap(*source, reduced, rfBilinear, nullptr, {});
    ASSERT_EQ(reduced.PixelFormat(), ie24RGB);
    // Column boxes 0..2 and 2..2, rows 0..0 (the last row box of a 1-row target).
    EXPECT_EQ(Packed(reduced), (Bytes{255, 255, 255, 255, 255, 255}));

    TIEBitmap wider(8, 2, ie1g);  // one axis enlarges: linear on both
    ResampleBitmap(*source, wider, rfFastLinear, nullptr, {});
    ASSERT_EQ(wider.PixelFormat(), ie24RGB);
    EXPECT_EQ(wider.Pixels_ie24RGB(0, 0).g, 255);
    EXPECT_EQ(wider.Pixels_ie24RGB(0, 1).g, 0);
    EXPECT_EQ(wider.Pixels_ie24RGB(3, 1).g, 127);  // halfway between bits 1 and 2
}

// ---- the processor operation ------------------------------------------------------------

TEST(ProcResample, SizeCaptionProgressAndDoubleFinish) {
    TIEBitmap image(40, 30, ie24RGB);
    TRadidArProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.AutoUndo = true;
    std::vector<int> progress;
    int finished = 0;
    proc.OnProgress = [&](void* sender, int32_t percent) {
        EXPECT_EQ(sender, &proc);
        progress.push_back(percent);
    };
    proc.OnFinishWork = [&](void*) { ++finished; };
    // On a 40 × 30 picture, -1 with height 15 derives width 20. AutoUndo stores one entry holding
    // the 40-wide original, with the arguments in its caption, and OnFinishWork fires twice.
    proc.Resample(-1, 15, rfLanczos3);
    EXPECT_EQ(image.Width(), 20);
    EXPECT_EQ(image.Height(), 15);
    ASSERT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(proc.UndoCaption(0), "Resample -1,15");
    EXPECT_EQ(proc.UndoBitmap(0).Width(), 40);
    EXPECT_EQ(finished, 2);
    // Rows of both passes: trunc(k × 100 / 45.5) for k = 1..45, on change only, then two
    // finish reports of 100.
    std::vector<int> expected;
    for (int k = 1; k <= 45; ++k) {
        // 100 / 45.5 is computed before multiplying: k = 1 gives 2.19 → 2 and k = 45 gives 98.9 →
        // 98, so 100 comes only from the two finish reports.
        const int value = static_cast<int>(k * (100 / 45.5));
        if (expected.empty() || expected.back() != value) expected.push_back(value);
    }
    expected.push_back(100);
    expected.push_back(100);
    EXPECT_EQ(progress, expected);
}

TEST(ProcResample, NothingToDoLeavesThePictureAlone) {
    TIEBitmap image(40, 30, ie24RGB);
    TRadidArProc proc;
    proc.SetAttachedIEBitmap(&image);
    // Both -1 gives no target size, so the picture keeps 40 × 30. An empty bitmap returns without
    // reaching OnFinishWork.
    proc.Resample(-1, -1, rfLanczos3);
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 30);

    TIEBitmap empty;
    TRadidArProc emptyProc;
    emptyProc.SetAttachedIEBitmap(&empty);
    int finished = 0;
    emptyProc.OnFinishWork = [&](void*) { ++finished; };
    emptyProc.Resample(10, 10, rfLanczos3);
    EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace velkaro
