// Anymaps and wireless bitmaps of every extension through the whole conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/radidario.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

// A 40 × 30 source fitted into the 200 × 200 box of each Resize call keeps its shape, hence the
// 200 × 150 output checked below.
constexpr int kWidth = 40, kHeight = 30;

// The header is joined straight onto the raster, so each header string must end with its own
// separator.
std::vector<uint8_t> WithHeader(const std::string& header, std::vector<uint8_t> raster) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), raster.begin(), raster.end());
    return bytes;
}

// Left half of pixels `left`, right half `right`, each pixel given as its bytes.
std::vector<uint8_t> Halves(std::vector<uint8_t> left, std::vector<uint8_t> right) {
    std::vector<uint8_t> raster;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Columns 0–19 take `left` and 20–39 take `right`; the vector's length sets the bytes
            // per pixel (3 for P6, 1 for P5).
            const auto& pixel = x < kWidth / 2 ? left : right;
            raster.insert(raster.end(), pixel.begin(), pixel.end());
        }
    }
    return raster;
}

// Packed rows: left half 1 bits, right half 0 bits (5 bytes per row).
std::vector<uint8_t> PackedHalves() {
    std::vector<uint8_t> raster;
    // 40 pixels pack into 5 bytes; 0xFF, 0xFF, 0xF0 set the first 20 bits, so pixels 0–19 are 1,
    // which is black in a P4 file.
    for (int y = 0; y < kHeight; ++y) raster.insert(raster.end(), {0xFF, 0xFF, 0xF0, 0, 0});
    return raster;
}

// Wireless bitmaps store 1 as white, so flipping every bit gives the same black-left, white-right
// picture as the P4 case.
std::vector<uint8_t> Inverted(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(~b);
    return bytes;
}

// Resampling and lossy JPEG output shift colours a little, so each channel need only land within
// 23 of the target.
bool Near(TRGB got, TRGB want) {
    return std::abs(got.r - want.r) < 24 && std::abs(got.g - want.g) < 24 &&
           std::abs(got.b - want.b) < 24;
}

TEST(PnmPipeline, EveryExtensionBecomesTheRightJpeg) {
    // TRGB holds blue first, so red reads {0, 0, 255} here while the P6 raster writes it as 255,
    // 0, 0; the wireless header below is built with an explicit length of 4 so that its leading
    // zero bytes are kept.
    const TRGB red{0, 0, 255}, blue{255, 0, 0}, dark{40, 40, 40}, light{220, 220, 220};
    const TRGB black{0, 0, 0}, white{255, 255, 255};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        TRGB left, right;
    } cases[] = {
        {"pic.ppm", WithHeader("P6 40 30 255\n", Halves({255, 0, 0}, {0, 0, 255})), red, blue},
        {"pic.pxm", WithHeader("P6 40 30 255\n", Halves({255, 0, 0}, {0, 0, 255})), red, blue},
        {"pic.pgm", WithHeader("P5 40 30 255\n", Halves({40}, {220})), dark, light},
        {"pic.pbm", WithHeader("P4 40 30\n", PackedHalves()), black, white},
        {"pic.wbmp", WithHeader(std::string("\0\0\x28\x1E", 4), Inverted(PackedHalves())), black,
         white},
    };
    testing::ScratchFolder folder;
    const std::string out = folder.Folder("out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written under its own file name, so each extension in the table goes
        // through the conversion; the .pxm case carries a P6 body.
        const std::string source = folder.Write(std::string("in/") + c.name, c.bytes);
        const ResizeResult result = Resize({source, out, 200, 200, 0, 20});
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(result.outputWidth, 200);
        EXPECT_EQ(result.outputHeight, 150);
        TRadidArIO jpeg;
        jpeg.LoadFromFile(result.outputPath);
        ASSERT_FALSE(jpeg.Aborting);
        const TIEBitmap& picture = *jpeg.IEBitmap();
        ASSERT_EQ(picture.Width(), 200);
        // Samples at x 40 and 160 on row 75 sit in the middle of each half, away from the seam at
        // x 100 where the two colours blend.
        EXPECT_TRUE(Near(picture.Pixels_ie24RGB(40, 75), c.left));
        EXPECT_TRUE(Near(picture.Pixels_ie24RGB(160, 75), c.right));
    }
}

}  // namespace
}  // namespace velkaro
