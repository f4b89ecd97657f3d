// The JPEG reader: start search, colour spaces and pixel formats, resolution, scaling,
// markers, damaged files and the orientation undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/exif/exifblock.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"
#include "processing/orientation.h"
#include "support/byte_stream.h"
#include "support/jpegfixtures.h"

namespace velkaro {
namespace {

using testing::BitmapBytes;
using testing::DecodeJpegFixture;
using testing::EncodeJpegFixture;
using testing::PatternSample;
using testing::TJpegFixtureSpec;

// rows holds what ReadJpeg returns; aborting is the flag that the reader raises through the
// progress record.
struct TReadResult {
    int32_t rows = 0;
    bool aborting = false;
};

TReadResult Read(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params,
                 const TJpegReadOptions& options = {}) {
    TMemoryStream stream = testing::StreamOf(bytes);
    TReadResult result;
    TProgressRec progress;
    progress.Aborting = &result.aborting;
    result.rows = ReadJpeg(stream, bitmap, params, progress, options);
    return result;
}

// The codec's own R,G,B decode turned into the buffer's B,G,R order.
std::vector<uint8_t> ExpectedBgr(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> samples = DecodeJpegFixture(jpeg).samples;
    // Swaps the first and third byte of each sample triple; the bound i + 2 < size stops before a
    // partial triple.
    for (size_t i = 0; i + 2 < samples.size(); i += 3) std::swap(samples[i], samples[i + 2]);
    return samples;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(JpegRead, BaselineYCbCrFillsBufferAndRecord) {
    TJpegFixtureSpec spec;
    spec.width = 33;
    spec.height = 17;
    spec.xDensity = spec.yDensity = 72;
    spec.markers = {{0xFE, Bytes("note")}};
    const auto jpeg = EncodeJpegFixture(spec);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const TReadResult result = Read(jpeg, bitmap, params);
    EXPECT_FALSE(result.aborting);
    // A complete read returns the picture's height as its row count.
    EXPECT_EQ(result.rows, 17);
    ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
    // The reader's buffer must match the codec's own decode byte for byte once the channel order
    // is swapped.
    EXPECT_EQ(BitmapBytes(bitmap), ExpectedBgr(jpeg));
    EXPECT_EQ(params.JpegColorSpace, jcYCbCr);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    EXPECT_EQ(params.Width, 33);
    EXPECT_EQ(params.StoredHeight, 17);
    EXPECT_EQ(params.DpiX(), 72);
    EXPECT_EQ(params.DpiY(), 72);
    EXPECT_FALSE(params.JpegProgressive);
    // The JFIF header is the writer's to make again; the comment is kept.
    ASSERT_EQ(params.JpegMarkerList.Count(), 1);
    EXPECT_EQ(params.JpegMarkerList.MarkerCode(0), 0xFE);
    EXPECT_EQ(params.JpegWarningCount, 0);
}

TEST(JpegRead, DensityUnits) {
    const struct {
        uint8_t unit;
        uint16_t x, y;
        bool jfif;
        int32_t dpiX, dpiY;
    } cases[] = {{1, 72, 96, true, 72, 96},
                 {0, 1, 1, true, 1, 1},
                 {2, 118, 118, true, 46, 46},
                 {1, 300, 300, false, 1, 1},
                 {3, 50, 50, true, 123, 123}};
    // Each case starts from a preset of 123 dpi: units 1 and 0 take the densities as given, a file
    // without JFIF still yields 1, and unit 3 leaves the preset untouched.
    for (const auto& c : cases) {
        TJpegFixtureSpec spec;
        spec.densityUnit = c.unit;
        spec.xDensity = c.x;
        spec.yDensity = c.y;
        spec.writeJfif = c.jfif;
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.SetDpiX(123);
        params.SetDpiY(123);
        Read(EncodeJpegFixture(spec), bitmap, params);
        EXPECT_EQ(params.DpiX(), c.dpiX) << "unit " << int(c.unit) << " jfif " << c.jfif;
        EXPECT_EQ(params.DpiY(), c.dpiY) << "unit " << int(c.unit) << " jfif " << c.jfif;
    }
}

TEST(JpegRead, GreyIsExpandedUnlessNativeFormatIsAsked) {
    TJpegFixtureSpec spec;
    spec.components = 1;
    spec.inputColorSpace = JCS_GRAYSCALE;
    spec.fileColorSpace = JCS_GRAYSCALE;
    const auto jpeg = EncodeJpegFixture(spec);
    const auto grey = DecodeJpegFixture(jpeg).samples;

    TIEBitmap expanded;
    TIOParamsVals params;
    Read(jpeg, expanded, params);
    ASSERT_EQ(expanded.PixelFormat(), ie24RGB);
    const auto bytes = BitmapBytes(expanded);
    // Each grey sample is repeated into all three bytes of its pixel, so channel order does not
    // matter here.
    for (size_t i = 0; i < grey.size(); ++i) {
        ASSERT_EQ(bytes[3 * i], grey[i]);
        ASSERT_EQ(bytes[3 * i + 1], grey[i]);
        ASSERT_EQ(bytes[3 * i + 2], grey[i]);
    }
    EXPECT_EQ(params.JpegColorSpace, jcGrayScale);
    EXPECT_EQ(params.SamplesPerPixel, 1);

    TIEBitmap native;
    TJpegReadOptions options;
    options.nativePixelFormat = true;
    Read(jpeg, native, params, options);
    ASSERT_EQ(native.PixelFormat(), ie8g);
    EXPECT_EQ(BitmapBytes(native), grey);
}

TEST(JpegRead, CmykIsConvertedByTheRowConverterOrKeptNatively) {
    TJpegFixtureSpec spec;
    spec.components = 4;
    spec.inputColorSpace = JCS_CMYK;
    spec.fileColorSpace = JCS_CMYK;
    spec.quality = 100;
    // K is held at 200 while the other components vary by channel and column, so the formula below
    // can be checked at the first pixel.
    spec.sample = [](int x, int, int c) { return static_cast<uint8_t>(c == 3 ? 200 : 60 * c + x); };
    const auto jpeg = EncodeJpegFixture(spec);
    const auto stored = DecodeJpegFixture(jpeg).samples;

    // The profile path is switched off so that the fixed formula applies, and the old setting is
    // put back before any ASSERT can end the test early.
    const bool profile = CmykProfileConversion.exchange(false);
    TIEBitmap converted;
    TIOParamsVals params;
    Read(jpeg, converted, params);
    CmykProfileConversion = profile;
    ASSERT_EQ(converted.PixelFormat(), ie24RGB);
    const auto bgr = BitmapBytes(converted);
    // Fixed formula: R = C' K' / 255, G = M' K' / 255, B = Y' K' / 255.
    EXPECT_EQ(bgr[2], stored[0] * stored[3] / 255);
    EXPECT_EQ(bgr[1], stored[1] * stored[3] / 255);
    EXPECT_EQ(bgr[0], stored[2] * stored[3] / 255);
    EXPECT_EQ(params.JpegColorSpace, jcCMYK);
    EXPECT_EQ(params.SamplesPerPixel, 4);

    TIEBitmap native;
    TJpegReadOptions options;
    options.nativePixelFormat = true;
    Read(jpeg, native, params, options);
    ASSERT_EQ(native.PixelFormat(), ieCMYK);
    // In the native format the stored CMYK samples come back unchanged.
    EXPECT_EQ(BitmapBytes(native), stored);
}

TEST(JpegRead, ProgressiveFileIsDecodedCompletely) {
    TJpegFixtureSpec spec;
    spec.width = 50;
    spec.height = 40;
    spec.progressive = true;
    const auto jpeg = EncodeJpegFixture(spec);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const TReadResult result = Read(jpeg, bitmap, params);
    EXPECT_FALSE(result.aborting);
    EXPECT_TRUE(params.JpegProgressive);
    EXPECT_EQ(BitmapBytes(bitmap), ExpectedBgr(jpeg));
}

TEST(JpegRead, StartIsSearchedWithinTheFirst150Bytes) {
    const auto jpeg = EncodeJpegFixture({});
    const struct {
        size_t junk;
        bool found;
    } cases[] = {{0, true}, {100, true}, {149, true}, {150, false}};
    // A start 149 bytes in is still found; at 150 the read is abandoned, the abort flag is raised
    // and no picture is allocated.
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.junk, 0x55);
        bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
        TIEBitmap bitmap;
        TIOParamsVals params;
        const TReadResult result = Read(bytes, bitmap, params);
        EXPECT_EQ(!result.aborting, c.found) << c.junk;
        // 16 is the fixture's default width.
        EXPECT_EQ(bitmap.Width(), c.found ? 16 : 0) << c.junk;
    }
}

TEST(JpegRead, TruncatedScanGivesFullPictureWithWarning) {
    TJpegFixtureSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.quality = 95;
    const auto jpeg = EncodeJpegFixture(spec);
    // Cutting at two thirds leaves the scan without its end, which the reader treats as a warning
    // rather than a failure.
    const std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const TReadResult result = Read(truncated, bitmap, params);
    EXPECT_FALSE(result.aborting);
    EXPECT_EQ(result.rows, 64);
    EXPECT_EQ(bitmap.Width(), 64);
    EXPECT_EQ(bitmap.Height(), 64);
    EXPECT_GT(params.JpegWarningCount, 0);
    EXPECT_NE(params.JpegWarningCode, 0);
    // The first rows made it through intact.
    const auto full = ExpectedBgr(jpeg);
    const auto got = BitmapBytes(bitmap);
    // 64 pixels × 3 bytes × 8 rows: only the top band is compared, because later rows depend on
    // data past the cut.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 64 * 3 * 8, full.begin()));
}

TEST(JpegRead, UnknownColourSpaceLeavesRecordAndRows) {
    TJpegFixtureSpec spec;
    spec.width = 20;
    spec.height = 10;
    spec.components = 2;
    spec.inputColorSpace = JCS_UNKNOWN;
    spec.fileColorSpace = JCS_UNKNOWN;
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The preset values show that the reader leaves the record alone when it gives up on this
    // colour space; the bitmap is still sized 20 x 10, but no row is filled.
    params.JpegColorSpace = jcRGB;
    params.SamplesPerPixel = 3;
    const TReadResult result = Read(EncodeJpegFixture(spec), bitmap, params);
    EXPECT_EQ(result.rows, 0);
    EXPECT_EQ(bitmap.Width(), 20);
    EXPECT_EQ(bitmap.Height(), 10);
    EXPECT_EQ(params.JpegColorSpace, jcRGB);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    // Fewer rows than asked for: the read is reported incomplete.
    EXPECT_TRUE(result.aborting);
}

TEST(JpegRead, AutomaticScalePicksTheLargestDenominatorThatStillFits) {
    const struct {
        int width, height;
        int32_t scale, outWidth, outHeight;
    } cases[] = {{2400, 1600, 8, 300, 200}, {2399, 1600, 4, 600, 400}, {200, 100, 1, 200, 100}};
    // 2400/8 = 300 reaches the requested width, so 8 is used; 2399/8 = 299 falls short, so 4 gives
    // 600 x 400; 200 x 100 is already smaller and stays unscaled.
    for (const auto& c : cases) {
        TJpegFixtureSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.quality = 10;
        spec.sample = [](int, int, int) { return uint8_t{128}; };
        TIEBitmap bitmap;
        TIOParamsVals params;
        // With jsAuto, Width and Height are the size to scale towards, and Width is then
        // overwritten with the output size.
        params.JpegScale = jsAuto;
        params.Width = 300;
        params.Height = 200;
        Read(EncodeJpegFixture(spec), bitmap, params);
        EXPECT_EQ(params.JpegScaleUsed, c.scale) << c.width;
        EXPECT_EQ(bitmap.Width(), c.outWidth) << c.width;
        EXPECT_EQ(bitmap.Height(), c.outHeight) << c.width;
        EXPECT_EQ(params.Width, c.outWidth) << c.width;
        // StoredWidth keeps the file's own width whatever scale is used.
        EXPECT_EQ(params.StoredWidth, c.width);
    }
}

TEST(JpegRead, MarkersKeepFileOrderLessTheFirstApp0AndIccChunksAreJoined) {
    // An ICC chunk: the identifier with its zero, the chunk's sequence number, a count of 2, then
    // five payload bytes.
    const auto icc = [](uint8_t sequence, uint8_t fill) {
        std::vector<uint8_t> data = Bytes("ICC_PROFILE");
        data.push_back(0);
        data.push_back(sequence);
        data.push_back(2);
        data.insert(data.end(), 5, fill);
        return data;
    };
    TJpegFixtureSpec spec;
    // The fixture writes its own JFIF APP0 first; that one is dropped, while this JFXX APP0 later
    // in the file is kept in its place.
    spec.markers = {{0xE0, Bytes("JFXX extension")},
                    {0xE2, icc(2, 0xBB)},
                    {0xE1, Bytes("other app1")},
                    {0xE2, icc(1, 0xAA)},
                    {0xEE, Bytes("Adobe-ish")}};
    TIEBitmap bitmap;
    TIOParamsVals params;
    Read(EncodeJpegFixture(spec), bitmap, params);
    const TIEMarkerList& list = params.JpegMarkerList;
    ASSERT_EQ(list.Count(), 5);
    // All five listed segments come back in file order, ICC chunks included, with their data
    // unchanged.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.MarkerCode(i), spec.markers[i].marker) << i;
        EXPECT_TRUE(std::ranges::equal(list.MarkerData(i), spec.markers[i].data)) << i;
    }
    ASSERT_TRUE(params.HasSourceColorProfile());
    // Chunks are joined by sequence number, not file order: chunk 1 (0xAA) comes before chunk 2
    // (0xBB), and only their payloads are kept.
    const std::vector<uint8_t> joined = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                         0xBB, 0xBB, 0xBB, 0xBB, 0xBB};
    EXPECT_EQ(params.SourceColorProfile().Raw(), joined);
}

TEST(JpegRead, DamagedInputNeverRaises) {
    const auto good = EncodeJpegFixture({});
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0xFF, 0xD8, 0xFF},
        std::vector<uint8_t>(good.begin(), good.begin() + 40),
    };
    // Flipped bytes all over the file, header included.
    for (size_t step : {7u, 13u, 29u}) {
        std::vector<uint8_t> damaged = good;
        // Every step-th byte from index 3 on is XORed with 0x5A, and the three steps give three
        // damaged files.
        for (size_t i = 3; i < damaged.size(); i += step) damaged[i] ^= 0x5A;
        inputs.push_back(damaged);
    }
    // A frame header claiming 0 x 0 pixels.
    std::vector<uint8_t> zeroSize = good;
    for (size_t i = 2; i + 8 < zeroSize.size(); ++i) {
        // 0xFF 0xC0 starts the baseline frame header; bytes 5 to 8 after it are its 16-bit height
        // and width.
        if (zeroSize[i] == 0xFF && zeroSize[i + 1] == 0xC0) {
            zeroSize[i + 5] = zeroSize[i + 6] = zeroSize[i + 7] = zeroSize[i + 8] = 0;
            break;
        }
    }
    inputs.push_back(zeroSize);
    for (size_t i = 0; i < inputs.size(); ++i) {
        TIEBitmap bitmap;
        TIOParamsVals params;
        TReadResult result;
        EXPECT_NO_THROW(result = Read(inputs[i], bitmap, params)) << i;
        // A damaged file must show up as either an abandoned read or at least one warning.
        EXPECT_TRUE(result.aborting || params.JpegWarningCount > 0) << i;
    }
}

TEST(JpegRead, HugeSizeDeclaredByATinyFileIsRefusedBeforeAllocating) {
    // 65,000 x 65,000 pixels declared by a file of a few hundred bytes.
    TJpegFixtureSpec spec;
    spec.width = 16;
    spec.height = 16;
    auto jpeg = EncodeJpegFixture(spec);
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Writes the same value into the height (bytes 5 and 6) and the width (bytes 7 and 8).
            jpeg[i + 5] = jpeg[i + 7] = 0xFD;
            jpeg[i + 6] = jpeg[i + 8] = 0xE8;
            break;
        }
    }
    TIEBitmap bitmap;
    TIOParamsVals params;
    TReadResult result;
    EXPECT_NO_THROW(result = Read(jpeg, bitmap, params));
    EXPECT_TRUE(result.aborting);
    EXPECT_EQ(result.rows, 0);
    // No bitmap is allocated, yet StoredWidth shows that the header was read before the size was
    // refused.
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(params.StoredWidth, 65000);
}

// The stored picture 3 wide and 2 high with pixels numbered 0..5 row by row; each code's
// upright picture as those numbers.
TEST(JpegOrientation, UndoesEveryExifCode) {
    const struct {
        int32_t code;
        int width, height;
        std::vector<uint8_t> pixels;
    } cases[] = {{1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}},
                 {3, 3, 2, {5, 4, 3, 2, 1, 0}}, {4, 3, 2, {3, 4, 5, 0, 1, 2}},
                 {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
                 {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
                 {9, 3, 2, {0, 1, 2, 3, 4, 5}}};
    // Codes 5 to 8 swap width and height; code 9 is outside the EXIF range, leaves the picture as
    // it is and still returns true.
    for (const auto& c : cases) {
        TIEBitmap bitmap(3, 2, ie8g);
        // Pixel i sits at column i % 3 and row i / 3, so its value is its own index.
        for (int i = 0; i < 6; ++i) bitmap.SetPixels_ie8(i % 3, i / 3, static_cast<uint8_t>(i));
        ASSERT_TRUE(UndoExifOrientation(bitmap, c.code));
        EXPECT_EQ(bitmap.Width(), c.width) << c.code;
        EXPECT_EQ(bitmap.Height(), c.height) << c.code;
        EXPECT_EQ(BitmapBytes(bitmap), c.pixels) << c.code;
    }
}

TEST(JpegOrientation, ReaderTurnsAPictureWithExifWhenAsked) {
    TJpegFixtureSpec spec;
    spec.width = 400;
    spec.height = 300;
    TIOParamsVals camera;
    camera.SetOrientation(6);
    spec.markers = {{0xE1, BuildExifBlock(camera)}};
    const auto jpeg = EncodeJpegFixture(spec);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.SetApplyOrientation(true);
    Read(jpeg, bitmap, params);
    EXPECT_EQ(bitmap.Width(), 300);
    EXPECT_EQ(bitmap.Height(), 400);
    // After the turn, the reported orientation becomes 1, matching the upright bitmap.
    EXPECT_EQ(params.ExifOrientation(), 1);
    // Turned clockwise: the stored bottom-left pixel is now the top-left one.
    const auto stored = DecodeJpegFixture(jpeg).samples;
    // Row 299, column 0 of the 400-wide stored R,G,B samples.
    const size_t bottomLeft = static_cast<size_t>(299) * 400 * 3;
    // Index 2 of the B,G,R row is red, matching the red sample at that stored offset.
    EXPECT_EQ(bitmap.ScanRow(0)[2], stored[bottomLeft]);
}

}  // namespace
}  // namespace velkaro
