/*
 * Tests SharpenBitmap and SharpenedValue against hand-worked values and against RefSharpen, a
 * plain per-pixel reference. Each channel moves away from the mean of its neighbourhood, excluding
 * the centre row and column, by (p − m) × intensity / 10, and the result is clamped to 0..255.
 * Fill and Packed copy 3-byte-per-pixel rows in and out, and Grey builds pictures whose three
 * channels are equal. The processor tests check format conversion, undo, per-row progress and the
 * finish event.
 */
#include "processing/sharpen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "document/radidarproc.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

using Bytes = std::vector<uint8_t>;

// Rows are taken as width × 3 bytes, so Fill and Packed suit only ie24RGB bitmaps.
void Fill(TIEBitmap& bitmap, const Bytes& packed) {
    const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::memcpy(bitmap.ScanRow(y), packed.data() + rowBytes * y, rowBytes);
    }
}

Bytes Packed(TIEBitmap& bitmap) {
    const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
    Bytes packed(rowBytes * bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::memcpy(packed.data() + rowBytes * y, bitmap.ScanRow(y), rowBytes);
    }
    return packed;
}

// Grey picture (all three channels alike) from one value per pixel.
Bytes Grey(const std::vector<int>& values) {
    Bytes packed;
    for (int v : values) packed.insert(packed.end(), 3, static_cast<uint8_t>(v));
    return packed;
}

// Plain sharpening from its description: the mean summed afresh for every pixel over the
// window without its centre row and column, then (p - m) × k + p evaluated exactly (the
// product is exact in long double; the floor of it is split off before p is added).
Bytes RefSharpen(const Bytes& in, int w, int h, int intensity, int neighbourhood) {
    const double k = intensity / 10.0;
    // Radius is neighbourhood / 2: 4 gives 2, 9 gives 4, and both 0 and 1 give 0.
    const int r = neighbourhood / 2;
    Bytes out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ya = std::max(0, y - r), yb = std::min(h - 1, y + r);
            const int xa = std::max(0, x - r), xb = std::min(w - 1, x + r);
            for (int c = 0; c < 3; ++c) {
                long long s = 0;
                for (int yy = ya; yy <= yb; ++yy)
                    for (int xx = xa; xx <= xb; ++xx)
                        if (yy != y && xx != x) s += in[(yy * w + xx) * 3 + c];
                // With the centre row and column left out, a full 5 × 5 window counts 4 × 4 = 16
                // pixels, and a corner window with radius 2 counts 2 × 2 = 4.
                const long long n = (long long)(xb - xa) * (yb - ya);
                // A count of zero, from radius 0 or a one-pixel-wide or one-pixel-high picture,
                // makes the mean 0, so the result becomes p + p × k.
                const long long m = n != 0 ? s / n : 0;
                const long long p = in[(y * w + x) * 3 + c];
                const long double product = (long double)(p - m) * (long double)k;
                const long double whole = std::floor(product);
                const bool fraction = product != whole;
                long long v = (long long)whole + p;
                // v is floor(p + product). A negative total with a fraction moves up by one, so
                // -0.5 gives 0, and the clamp then keeps 0..255.
                if (v < 0 && fraction) v += 1;  // truncation toward zero
                out[(y * w + x) * 3 + c] = (uint8_t)std::clamp(v, 0LL, 255LL);
            }
        }
    return out;
}

TEST(Sharpen, ThreeByThreeExample) {
    TIEBitmap image(3, 3, ie24RGB);
    Fill(image, Grey({100, 100, 100, 100, 200, 100, 100, 100, 100}));
    // Radius 2 covers the whole 3 × 3 from every pixel. At a corner the mean is (200 + 3 × 100) /
    // 4 = 125, giving 100 − 25 = 75. At the centre the mean is 100, giving 200 + 100 = 300,
    // clamped to 255.
    SharpenBitmap(image, 0, 0, 3, 3, 10, 4, {});
    EXPECT_EQ(Packed(image), Grey({75, 100, 75, 100, 255, 100, 75, 100, 75}));
}

TEST(Sharpen, ExactEvaluation) {
    struct Case {
        int intensity, p, mean, expected;
    };
    const Case cases[] = {
        {3, 100, 90, 102},    // 10 × 0.3 lies just below 3
        {10, 200, 100, 255},  // clamped
        {10, 10, 200, 0},     // negative, clamped
        {1, 0, 5, 0},         // -0.5 truncates to 0
        {0, 77, 3, 77},       // intensity 0 changes nothing
        {20, 50, 0, 150},     // radius-0 brightening: p × (1 + k)
        {-10, 100, 50, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SharpenedValue(c.intensity, c.p, c.mean), c.expected)
            << c.intensity << " " << c.p << " " << c.mean;
    }
}

TEST(Sharpen, UniformZeroIntensityAndRadiusZero) {
    TIEBitmap uniform(6, 5, ie24RGB);
    Fill(uniform, Grey(std::vector<int>(30, 90)));
    // In a uniform picture every pixel equals its mean, so no intensity changes anything.
    for (int intensity : {1, 7, 20}) SharpenBitmap(uniform, 0, 0, 6, 5, intensity, 4, {});
    EXPECT_EQ(Packed(uniform), Grey(std::vector<int>(30, 90)));

    std::mt19937 random(5);
    Bytes picture(6 * 5 * 3);
    for (uint8_t& b : picture) b = static_cast<uint8_t>(random());
    TIEBitmap image(6, 5, ie24RGB);
    Fill(image, picture);
    SharpenBitmap(image, 0, 0, 6, 5, 0, 4, {});
    EXPECT_EQ(Packed(image), picture);

    // Radius 0 (neighbourhood 1) and one-pixel-wide pictures sum nothing: p × (1 + k).
    for (auto [w, h, neighbourhood] :
         {std::tuple{6, 5, 1}, std::tuple{1, 5, 4}, std::tuple{6, 1, 4}}) {
        TIEBitmap bright(w, h, ie24RGB);
        const Bytes part(picture.begin(), picture.begin() + w * h * 3);
        Fill(bright, part);
        SharpenBitmap(bright, 0, 0, w, h, 5, neighbourhood, {});
        const Bytes out = Packed(bright);
        for (size_t k = 0; k < part.size(); ++k) {
            // k = 0.5: a byte of 7 becomes 10.5 and truncates to 10, while 201 becomes 301.5 and
            // clamps to 255.
            ASSERT_EQ(out[k], std::min(255, static_cast<int>(part[k] * 1.5))) << w << "x" << h;
        }
    }
}

TEST(Sharpen, MatchesPlainReferenceBitForBit) {
    std::mt19937 random(9);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int n = 0; n < 25; ++n) {
        const int w = pick(1, n % 4 == 0 ? 200 : 30), h = pick(1, 30);
        // Negative intensities and neighbourhoods 0 and 1, both radius 0, are covered as well.
        const int intensity = pick(-3, 20), neighbourhood = pick(0, 9);
        Bytes picture(static_cast<size_t>(w) * h * 3);
        for (size_t k = 0; k < picture.size(); ++k)
            picture[k] = static_cast<uint8_t>(k * 3 + pick(0, 80));
        TIEBitmap image(w, h, ie24RGB);
        // Re-allocating after a storage threshold of 0 moves every fifth picture into a temporary
        // file.
        if (n % 5 == 0) {  // also through a temporary file
            image.SetStorageThreshold(0);
            image.Allocate(w, h, ie24RGB);
        }
        Fill(image, picture);
        SharpenBitmap(image, 0, 0, w, h, intensity, neighbourhood, {});
        ASSERT_EQ(Packed(image), RefSharpen(picture, w, h, intensity, neighbourhood))
            << w << "x" << h << " intensity " << intensity << " neighbourhood " << neighbourhood;
    }
}

TEST(ProcSharpen, ConvertsGreyReportsEveryRowAndFinishes) {
    TIEBitmap image(4, 3, ie8g);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.SetPixels_ie8(x, y, static_cast<uint8_t>(40 * x + y));
    TRadidArProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.AutoUndo = true;
    std::vector<int> progress;
    int finished = 0;
    proc.OnProgress = [&](void*, int32_t percent) { progress.push_back(percent); };
    proc.OnFinishWork = [&](void*) { ++finished; };
    // Intensity 0 leaves values as they are, so each grey byte reappears in all three channels
    // once the picture is converted to RGB. The undo entry keeps the ie8g original.
    proc.Sharpen(0, 4);
    ASSERT_EQ(image.PixelFormat(), ie24RGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t v = static_cast<uint8_t>(40 * x + y);
            EXPECT_EQ(image.Pixels_ie24RGB(x, y), (TRGB{v, v, v}));
        }
    ASSERT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(proc.UndoCaption(0), "Sharpen");
    EXPECT_EQ(proc.UndoBitmap(0).PixelFormat(), ie8g);
    // trunc(rows × 100 / 2.5) after each row (the last capped at 100), then the finish.
    EXPECT_EQ(progress, (std::vector<int>{40, 80, 100, 100}));
    EXPECT_EQ(finished, 1);
}

TEST(ProcSharpen, WithoutConversionNothingHappens) {
    TIEBitmap image(4, 3, ie8g);
    image.Fill(50);
    TRadidArProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.AutoUndo = true;
    proc.AutoConvertFormat = false;
    int finished = 0;
    proc.OnFinishWork = [&](void*) { ++finished; };
    // With AutoConvertFormat off, the 8-bit picture is left as it is and OnFinishWork never fires,
    // yet an undo entry is still recorded.
    proc.Sharpen(10, 4);
    EXPECT_EQ(image.PixelFormat(), ie8g);
    EXPECT_EQ(finished, 0);
    ASSERT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(proc.UndoCaption(0), "Sharpen");
}

}  // namespace
}  // namespace velkaro
