#include "library/fitstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "document/radidario.h"
#include "document/radidarproc.h"
#include "document/radidarview.h"
#include "formats/ioparams.h"
#include "processing/resample.h"
#include "support/jpegfixtures.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::BitmapBytes;
using testing::EncodeJpegFixture;
using testing::TJpegFixtureSpec;

struct FitCase {
    const char* name;
    int width, height;
    int32_t boxWidth, boxHeight;
    int components = 3;  // 1 grey, 3 YCbCr, 4 CMYK
    bool progressive = false;
};

class StreamedFit : public ::testing::TestWithParam<FitCase> {};

// The picture fitted while its rows are decoded against the whole picture loaded and then
// resampled: the same bytes, for colour, grey and CMYK files, reducing and enlarging.
TEST_P(StreamedFit, GivesTheBytesOfTheWholePictureRoad) {
    const FitCase& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.width * 7919 + c.height));
    TJpegFixtureSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.components = c.components;
    spec.inputColorSpace = c.components == 1   ? JCS_GRAYSCALE
                           : c.components == 4 ? JCS_CMYK
                                               : JCS_RGB;
    spec.fileColorSpace = c.components == 1   ? JCS_GRAYSCALE
                          : c.components == 4 ? JCS_CMYK
                                              : JCS_YCbCr;
    spec.progressive = c.progressive;
    // Gradients with noise, so that the kernel's negative lobes clamp somewhere.
    spec.sample = [&](int x, int y, int component) {
        return static_cast<uint8_t>(testing::PatternSample(x, y, component) / 2 +
                                    std::uniform_int_distribution<int>(0, 127)(random));
    };
    testing::ScratchFolder folder;
    const std::string path = folder.Write("picture.jpg", EncodeJpegFixture(spec));

    TRadidArView streamedDocument;
    TFitRowStream fitting(c.boxWidth, c.boxHeight);
    streamedDocument.IO().RowStream = &fitting;
    streamedDocument.IO().LoadFromFile(path);
    ASSERT_FALSE(streamedDocument.IO().Aborting);
    ASSERT_TRUE(fitting.Started());
    EXPECT_TRUE(streamedDocument.IEBitmap()->IsEmpty());  // the whole picture is never held
    EXPECT_EQ(streamedDocument.IO().Params().Width, c.width);
    TIEBitmap& streamed = fitting.Finish();

    TRadidArView wholeDocument;
    wholeDocument.IO().LoadFromFile(path);
    ASSERT_FALSE(wholeDocument.IO().Aborting);
    const TFitRequest request = FitRequestFor(c.width, c.height, c.boxWidth, c.boxHeight);
    wholeDocument.Proc().Resample(request.newWidth, request.newHeight, rfLanczos3);
    TIEBitmap& whole = *wholeDocument.IEBitmap();

    ASSERT_EQ(streamed.Width(), whole.Width());
    ASSERT_EQ(streamed.Height(), whole.Height());
    ASSERT_EQ(streamed.PixelFormat(), ie24RGB);
    EXPECT_EQ(BitmapBytes(streamed), BitmapBytes(whole));
}

INSTANTIATE_TEST_SUITE_P(Jpeg, StreamedFit,
                         ::testing::Values(FitCase{"WideReduced", 640, 400, 100, 100},
                                           FitCase{"TallReduced", 150, 700, 120, 100},
                                           FitCase{"Enlarged", 40, 30, 300, 300},
                                           FitCase{"EnlargedTall", 9, 50, 200, 900},
                                           FitCase{"OneRow", 300, 1, 100, 100},
                                           FitCase{"OneColumn", 1, 300, 100, 100},
                                           FitCase{"Grey", 333, 211, 100, 150, 1},
                                           FitCase{"Cmyk", 250, 170, 100, 100, 4},
                                           FitCase{"Progressive", 420, 260, 130, 100, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that stops early leaves rows unsent; the fitted picture then has black there, as
// the whole-picture road's buffer has.
TEST(FitRowStream, RowsNeverSentAreBlack) {
    constexpr int kWidth = 90, kHeight = 120;
    TIEBitmap picture(kWidth, kHeight, ie24RGB);  // zero-filled
    std::mt19937 random(5);
    std::vector<uint8_t> row(kWidth * 3);
    TFitRowStream fitting(100, 100);
    ASSERT_TRUE(fitting.Begin(kWidth, kHeight));
    EXPECT_FALSE(fitting.Begin(kWidth, kHeight));  // one picture per stream
    for (int y = 0; y < kHeight / 2; ++y) {
        for (uint8_t& value : row) value = static_cast<uint8_t>(random());
        std::memcpy(picture.ScanRow(y), row.data(), row.size());
        fitting.Row(y, row.data());
    }
    const TFitRequest request = FitRequestFor(kWidth, kHeight, 100, 100);
    const std::optional<TResampleSize> size =
        ResampleTargetSize(kWidth, kHeight, request.newWidth, request.newHeight);
    ASSERT_TRUE(size);
    TIEBitmap expected(size->width, size->height, ie24RGB);
    ResampleBitmap(picture, expected, rfLanczos3, nullptr, {});
    EXPECT_EQ(BitmapBytes(fitting.Finish()), BitmapBytes(expected));
}

}  // namespace
}  // namespace velkaro
