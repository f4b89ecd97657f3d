/*
 * Checks that fitting a picture to a box while its rows are decoded gives the same bytes as
 * loading the whole picture and resampling it with Lanczos3. Each case encodes a JPEG or PNG of
 * noisy gradients into a scratch folder. The file is loaded once with a TFitRowStream set as the
 * document's RowStream and once plainly; the plain bitmap is resampled to the size from
 * FitRequestFor, and the two are compared byte for byte. A second test drives TFitRowStream by
 * hand with only half the rows, and compares it to a resample of a zero-filled bitmap holding that
 * same half.
 */
#include "library/fitstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>

#include "document/radidario.h"
#include "document/radidarproc.h"
#include "document/radidarview.h"
#include "formats/ioparams.h"
#include "processing/resample.h"
#include "support/jpegfixtures.h"
#include "support/png_fixture.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::BitmapBytes;
using testing::EncodeJpegFixture;
using testing::TJpegFixtureSpec;

// The Png values must stay last, since the test counts every value from Png onward as a PNG file.
enum class Source {
    Jpeg,
    JpegGrey,
    JpegCmyk,
    JpegProgressive,
    Png,
    Png16,
    PngGrey,
    PngPalette,
    PngInterlaced,
    PngAlpha
};

// streams is false only for the interlaced and alpha PNG cases below, whose reader fills the
// document instead of handing rows to the stream.
struct FitCase {
    const char* name;
    Source source;
    int width, height;
    int32_t boxWidth, boxHeight;
    bool streams = true;  // whether the reader hands its rows over
};

// Gradients with noise, so that the kernel's negative lobes clamp somewhere.
uint8_t NoisySample(std::mt19937& random, int x, int y, int component) {
    // Half the pattern value plus uniform noise in 0..127, so neighbouring samples differ; for
    // example, a pattern of 200 with noise 50 gives 150.
    return static_cast<uint8_t>(testing::PatternSample(x, y, component) / 2 +
                                std::uniform_int_distribution<int>(0, 127)(random));
}

std::vector<uint8_t> EncodeJpeg(const FitCase& c, std::mt19937& random) {
    TJpegFixtureSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    // Grey and CMYK give the input and the file the same colour space, so the samples go in as
    // written; other kinds keep the spec's defaults.
    if (c.source == Source::JpegGrey) {
        spec.components = 1;
        spec.inputColorSpace = spec.fileColorSpace = JCS_GRAYSCALE;
    } else if (c.source == Source::JpegCmyk) {
        spec.components = 4;
        spec.inputColorSpace = spec.fileColorSpace = JCS_CMYK;
    }
    spec.progressive = c.source == Source::JpegProgressive;
    // The lambda holds random by reference, so each sample the encoder asks for draws from the
    // case's generator in the encoder's own order.
    spec.sample = [&](int x, int y, int component) { return NoisySample(random, x, y, component); };
    return EncodeJpegFixture(spec);
}

std::vector<uint8_t> EncodePng(const FitCase& c, std::mt19937& random) {
    testing::TPngFixture f;
    f.width = static_cast<uint32_t>(c.width);
    f.height = static_cast<uint32_t>(c.height);
    f.interlaced = c.source == Source::PngInterlaced;
    // Values per pixel in the raw rows: 3 for RGB, 1 for grey and palette indices, 4 with alpha.
    int samples = 3;
    if (c.source == Source::Png16) f.bitDepth = 16;
    if (c.source == Source::PngGrey) {
        f.colorType = PNG_COLOR_TYPE_GRAY;
        samples = 1;
    } else if (c.source == Source::PngPalette) {
        f.colorType = PNG_COLOR_TYPE_PALETTE;
        samples = 1;
        // A full 256-entry palette, so any byte the noise produces is a valid index.
        for (int i = 0; i < 256; ++i) {
            f.palette.push_back(png_color{static_cast<png_byte>(i), static_cast<png_byte>(255 - i),
                                          static_cast<png_byte>(i * 7)});
        }
    } else if (c.source == Source::PngAlpha) {
        f.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        samples = 4;
    }
    // Sixteen-bit rows need two bytes per value, so RGB at 16 bits writes 6 noise bytes per pixel.
    const int bytesPerSample = f.bitDepth / 8;
    for (int y = 0; y < c.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < c.width; ++x) {
            // k runs over every byte of the pixel and is also passed on as the pattern's
            // component, so for 16-bit rows it goes past the colour count.
            for (int k = 0; k < samples * bytesPerSample; ++k) {
                row.push_back(NoisySample(random, x, y, k));
            }
        }
        f.rows.push_back(row);
    }
    return testing::EncodePng(f);
}

// Named in messages; the default printer would dump the struct's bytes, padding too.
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

// Parameterized over FitCase; the PrintTo above names each case in failure messages.
class StreamedFit : public ::testing::TestWithParam<FitCase> {};

// The picture fitted while its rows are decoded against the whole picture loaded and then
// resampled: the same bytes, for every kind of row a reader hands over, reducing and
// enlarging. Pictures whose rows cannot be handed over fill the document instead.
TEST_P(StreamedFit, GivesTheBytesOfTheWholePictureRoad) {
    const FitCase& c = GetParam();
    // Seeded from the size, so each case draws the same picture on every run; for example, 640 x
    // 400 gives 640*7919+400 = 5,068,560.
    std::mt19937 random(static_cast<unsigned>(c.width * 7919 + c.height));
    // This depends on the enum order: Png and every kind after it are PNG files.
    const bool png = c.source >= Source::Png;
    testing::ScratchFolder folder;
    const std::string path = folder.Write(png ? "picture.png" : "picture.jpg",
                                          png ? EncodePng(c, random) : EncodeJpeg(c, random));

    TRadidArView streamedDocument;
    TFitRowStream fitting(c.boxWidth, c.boxHeight);
    // The stream is set before LoadFromFile, so a reader that can hand rows over sends them to
    // fitting instead of filling the document.
    streamedDocument.IO().RowStream = &fitting;
    streamedDocument.IO().LoadFromFile(path);
    ASSERT_FALSE(streamedDocument.IO().Aborting);
    // Started must match the case's flag, so a reader that stops handing rows over, or starts to,
    // fails here.
    ASSERT_EQ(fitting.Started(), c.streams);
    // The whole picture is held only when the rows were not handed over.
    EXPECT_EQ(streamedDocument.IEBitmap()->IsEmpty(), c.streams);
    // Non-streaming cases end once the document is shown to hold the whole picture.
    if (!c.streams) return;
    EXPECT_EQ(streamedDocument.IO().Params().Width, c.width);
    TIEBitmap& streamed = fitting.Finish();

    TRadidArView wholeDocument;
    wholeDocument.IO().LoadFromFile(path);
    ASSERT_FALSE(wholeDocument.IO().Aborting);
    // The whole picture is resampled to the size FitRequestFor gives for this box, with the same
    // filter, so the sizes and bytes can be compared.
    const TFitRequest request = FitRequestFor(c.width, c.height, c.boxWidth, c.boxHeight);
    wholeDocument.Proc().Resample(request.newWidth, request.newHeight, rfLanczos3);
    TIEBitmap& whole = *wholeDocument.IEBitmap();

    ASSERT_EQ(streamed.Width(), whole.Width());
    ASSERT_EQ(streamed.Height(), whole.Height());
    // The streamed result is 24-bit RGB for every source kind, including grey, CMYK, 16-bit and
    // palette pictures.
    ASSERT_EQ(streamed.PixelFormat(), ie24RGB);
    EXPECT_EQ(BitmapBytes(streamed), BitmapBytes(whole));
}

// The cases cover reducing along either axis, enlarging, single rows and columns, and each colour
// layout the two readers produce.
INSTANTIATE_TEST_SUITE_P(
    Readers, StreamedFit,
    ::testing::Values(FitCase{"WideReduced", Source::Jpeg, 640, 400, 100, 100},
                      FitCase{"TallReduced", Source::Jpeg, 150, 700, 120, 100},
                      FitCase{"Enlarged", Source::Jpeg, 40, 30, 300, 300},
                      FitCase{"EnlargedTall", Source::Jpeg, 9, 50, 200, 900},
                      FitCase{"OneRow", Source::Jpeg, 300, 1, 100, 100},
                      FitCase{"OneColumn", Source::Jpeg, 1, 300, 100, 100},
                      FitCase{"Grey", Source::JpegGrey, 333, 211, 100, 150},
                      FitCase{"Cmyk", Source::JpegCmyk, 250, 170, 100, 100},
                      FitCase{"Progressive", Source::JpegProgressive, 420, 260, 130, 100},
                      FitCase{"Png", Source::Png, 410, 230, 100, 100},
                      FitCase{"PngEnlarged", Source::Png, 30, 45, 400, 400},
                      FitCase{"Png16", Source::Png16, 190, 260, 100, 100},
                      FitCase{"PngGrey", Source::PngGrey, 260, 190, 100, 100},
                      FitCase{"PngPalette", Source::PngPalette, 300, 120, 100, 100},
                      FitCase{"PngInterlaced", Source::PngInterlaced, 200, 150, 100, 100, false},
                      FitCase{"PngAlpha", Source::PngAlpha, 200, 150, 100, 100, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader that stops early leaves rows unsent; the fitted picture then has black there, as
// the whole-picture road's buffer has.
TEST(FitRowStream, RowsNeverSentAreBlack) {
    constexpr int kWidth = 90, kHeight = 120;
    TIEBitmap picture(kWidth, kHeight, ie24RGB);  // zero-filled
    std::mt19937 random(5);
    std::vector<uint8_t> row(kWidth * 3);
    TFitRowStream fitting(100, 100);
    // Begin succeeds once; a second call on the same stream returns false.
    ASSERT_TRUE(fitting.Begin(kWidth, kHeight));
    EXPECT_FALSE(fitting.Begin(kWidth, kHeight));  // one picture per stream
    // Only the top 60 of 120 rows are sent and copied into picture, so its bottom half stays zero,
    // like the rows the stream never received.
    for (int y = 0; y < kHeight / 2; ++y) {
        for (uint8_t& value : row) value = static_cast<uint8_t>(random());
        std::memcpy(picture.ScanRow(y), row.data(), row.size());
        fitting.Row(y, row.data());
    }
    const TFitRequest request = FitRequestFor(kWidth, kHeight, 100, 100);
    const std::optional<TResampleSize> size =
        ResampleTargetSize(kWidth, kHeight, request.newWidth, request.newHeight);
    // ResampleTargetSize may return no size, so this assert guards the dereferences below.
    ASSERT_TRUE(size);
    TIEBitmap expected(size->width, size->height, ie24RGB);
    ResampleBitmap(picture, expected, rfLanczos3, nullptr, {});
    EXPECT_EQ(BitmapBytes(fitting.Finish()), BitmapBytes(expected));
}

}  // namespace
}  // namespace velkaro
