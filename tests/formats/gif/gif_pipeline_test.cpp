// GIF files through the whole conversion: load, fit, sharpen, JPEG at the target size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/uDLL.h"
#include "support/gif_builder.h"
#include "support/jpegfixtures.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Fixture(const char* name) {
    return FileBytes(fs::path(VELKARO_TEST_DATA) / "gif" / name);
}

// Red, green, blue of the JPEG's pixel (x, y).
std::array<int, 3> At(const testing::TDecodedJpeg& jpeg, int x, int y) {
    const size_t at = static_cast<size_t>((y * jpeg.width + x) * 3);
    return {jpeg.samples[at], jpeg.samples[at + 1], jpeg.samples[at + 2]};
}

void ExpectNear(std::array<int, 3> actual, std::array<int, 3> expected, int tolerance) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

class GifPipeline : public ::testing::Test {
  protected:
    testing::TDecodedJpeg Convert(const char* name, const std::vector<uint8_t>& gif, int box) {
        const std::string source = folder.Write(std::string("in/") + name, gif);
        const ResizeResult result = Resize({source, folder.Folder("out"), box, box, 0, 20});
        EXPECT_EQ(result.code, 0);
        if (result.code != 0) return {};
        return testing::DecodeJpegFixture(FileBytes(result.outputPath));
    }
    testing::ScratchFolder folder;
};

TEST_F(GifPipeline, StillPicture) {
    const testing::TDecodedJpeg jpeg = Convert("still.gif", Fixture("still.gif"), 128);
    ASSERT_EQ(jpeg.width, 128);
    ASSERT_EQ(jpeg.height, 96);
    // The fixture's gradient: red 4x, green 5y, blue 2(x + y) at source pixel (x, y).
    for (const auto& [x, y] : {std::pair{10, 10}, {60, 30}, {100, 80}}) {
        const int sx = x / 2, sy = y / 2;
        ExpectNear(At(jpeg, x, y), {sx * 4, sy * 5, (sx + sy) * 2}, 24);
    }
}

TEST_F(GifPipeline, TransparentPicture) {
    const testing::TDecodedJpeg jpeg = Convert("transparent.gif", Fixture("transparent.gif"), 120);
    ASSERT_EQ(jpeg.width, 120);
    ASSERT_EQ(jpeg.height, 90);
    ExpectNear(At(jpeg, 6, 6), {200, 30, 30}, 6);    // opaque red column
    ExpectNear(At(jpeg, 114, 6), {30, 30, 200}, 6);  // opaque blue column
    // The disc of the transparent index (white in the table, radius 8 about source pixel
    // (20, 15)) reaches the JPEG in the grey that fully transparent pixels take before
    // resampling, not in the table's colour.
    for (const auto& [x, y] : {std::pair{60, 45}, {48, 45}, {72, 45}, {60, 33}, {60, 57}}) {
        ExpectNear(At(jpeg, x, y), {128, 128, 128}, 6);
    }
}

TEST_F(GifPipeline, AnimationFitsTheBoxByItsScreen) {
    // Frame 0 is tall and narrow on a wide screen: the box is fitted by the screen.
    testing::TGifFileSpec spec;
    spec.screenWidth = 200, spec.screenHeight = 100;
    spec.globalTable = {{255, 0, 0}, {0, 0, 255}};
    testing::TGifFrameSpec frame;
    frame.width = 20, frame.height = 80;
    frame.indexes.assign(20 * 80, 0);
    testing::TGifFrameSpec second = frame;
    second.left = 100;
    spec.frames = {frame, second};
    const testing::TDecodedJpeg jpeg = Convert("anim.gif", testing::BuildGif(spec), 100);
    EXPECT_EQ(jpeg.width, 100);
    EXPECT_EQ(jpeg.height, 50);
}

}  // namespace
}  // namespace velkaro
