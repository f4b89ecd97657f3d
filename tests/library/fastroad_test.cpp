// The fast road: which shrink the JPEG decoder is asked for, and what the copy then is.
#include "library/fastroad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/uDLL.h"
#include "support/jpegfixtures.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

struct TScaleCase {
    int32_t width, height, boxWidth, boxHeight;
    TIOJPEGScale expected;
};

// Twice the fitted size must remain: 4000 x 3000 into 1000 x 1000 fits to 1000 x 750, and
// half of it, 2000 x 1500, is exactly twice that.
TEST(FastLoadScale, KeepsTwiceTheFittedSizeInEachDirection) {
    const TScaleCase cases[] = {
        {4000, 3000, 1000, 1000, jsHalf}, {3999, 3000, 1000, 1000, jsFull},
        {6000, 4000, 1000, 1000, jsHalf}, {12000, 8000, 1000, 1000, jsQuarter},
        {3000, 4000, 1000, 1000, jsHalf}, {16000, 16000, 1000, 1000, jsEighth},
        {40000, 100, 500, 500, jsEighth}, {640, 480, 500, 500, jsFull},
        {800, 600, 2000, 2000, jsFull},   {4000, 3000, 2000, 2000, jsFull},
    };
    for (const TScaleCase& c : cases) {
        EXPECT_EQ(FastLoadScale(c.width, c.height, c.boxWidth, c.boxHeight), c.expected)
            << c.width << " x " << c.height << " into " << c.boxWidth << " x " << c.boxHeight;
    }
}

TEST(FastLoadScale, OnlyJpegFilesAreShrunk) {
    const std::string camera = std::string(VELKARO_TEST_DATA) + "/camera/fujifilm-dx10.jpg";
    EXPECT_EQ(FastLoadScaleOfFile(camera, 100, 100), jsQuarter);  // 1024 x 768
    EXPECT_EQ(FastLoadScaleOfFile(std::string(VELKARO_SAMPLES_DIR) + "/coffee.png", 100, 100),
              jsFull);
    EXPECT_EQ(FastLoadScaleOfFile(std::string(VELKARO_SAMPLES_DIR) + "/README.md", 100, 100),
              jsFull);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double PeakSignalToNoise(const testing::TDecodedJpeg& a, const testing::TDecodedJpeg& b) {
    double squares = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const double d = static_cast<double>(a.samples[i]) - static_cast<double>(b.samples[i]);
        squares += d * d;
    }
    const double mean = squares / static_cast<double>(a.samples.size());
    return 10 * std::log10(255.0 * 255.0 / mean);
}

// Camera photos through the whole conversion: the same copy size as the exact road, pixels
// close to its (PSNR of the decoded copies: 31 to 43 dB on these small copies, where a
// wrongly scaled or shifted decode gives under 20), the shrink said in the result.
TEST(FastRoad, CameraPhotosComeOutTheSameSizeAndCloseToTheExactCopy) {
    for (const char* name : {"fujifilm-dx10.jpg", "nikon-e950.jpg", "sony-powershota5.jpg"}) {
        SCOPED_TRACE(name);
        testing::ScratchFolder exactFolder, fastFolder;
        ResizeRequest request;
        request.sourcePath = std::string(VELKARO_TEST_DATA) + "/camera/" + name;
        request.maxWidth = request.maxHeight = 200;
        request.desiredKB = 20;
        request.saveFolder = exactFolder.Path().string();
        const ResizeResult exact = Resize(request);
        request.fast = true;
        request.saveFolder = fastFolder.Path().string();
        const ResizeResult fast = Resize(request);
        ASSERT_EQ(exact.code, 0);
        ASSERT_EQ(fast.code, 0);
        EXPECT_EQ(exact.loadShrink, 1);
        EXPECT_EQ(fast.loadShrink, 2);
        EXPECT_EQ(fast.outputWidth, exact.outputWidth);
        EXPECT_EQ(fast.outputHeight, exact.outputHeight);
        const auto exactPixels = testing::DecodeJpegFixture(FileBytes(exact.outputPath));
        const auto fastPixels = testing::DecodeJpegFixture(FileBytes(fast.outputPath));
        ASSERT_EQ(exactPixels.samples.size(), fastPixels.samples.size());
        EXPECT_GE(PeakSignalToNoise(exactPixels, fastPixels), 30.0)
            << "qualities " << exact.finalQuality << " and " << fast.finalQuality;
    }
}

}  // namespace
}  // namespace velkaro
