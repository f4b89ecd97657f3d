// The JPEG writer: what the codec is asked to write, the kept markers, the rows, progress
// and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"
#include "support/jpegfixtures.h"

namespace velkaro {
namespace {

using testing::BitmapBytes;
using testing::DecodeJpegFixture;
using testing::EncodeJpegFixture;
using testing::ListJpegSegments;
using testing::MakePatternBitmap;
using testing::TJpegFixtureSpec;
using testing::TJpegSegment;

// Output of one WriteJpeg call: the bytes, whether the progress record's flag was set, and every
// percentage passed to fOnProgress, in order.
struct TWriteResult {
    std::vector<uint8_t> jpeg;
    bool aborting = false;
    std::vector<int32_t> reports;
};

// Writes into a caller-given stream, so a test can pass a stream that refuses or raises. The bytes
// are left in that stream, not copied into jpeg.
TWriteResult Write(TIEBitmap& bitmap, TIOParamsVals& params, TStream& stream) {
    TWriteResult result;
    TProgressRec progress;
    progress.Aborting = &result.aborting;
    // The lambda captures result by reference and fills reports during the call. result is then
    // returned as a whole.
    progress.fOnProgress = [&result](void*, int32_t percent) { result.reports.push_back(percent); };
    WriteJpeg(stream, bitmap, params, progress);
    return result;
}

// Uses a fresh memory stream and copies all of its Size() bytes into result.jpeg.
TWriteResult Write(TIEBitmap& bitmap, TIOParamsVals& params) {
    TMemoryStream stream;
    TWriteResult result = Write(bitmap, params, stream);
    result.jpeg.assign(stream.Memory(), stream.Memory() + stream.Size());
    return result;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Text, then a terminating zero byte, then the optional tail. This is the layout of
// signature-prefixed APP blocks such as "Exif\0".
std::vector<uint8_t> WithZero(const std::string& text, std::vector<uint8_t> tail = {}) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// An APP2 ICC chunk: the zero-terminated signature, the sequence and count bytes, then 20 bytes of
// fill. The fill value tells the chunks apart in comparisons.
std::vector<uint8_t> IccChunk(uint8_t sequence, uint8_t count, uint8_t fill) {
    std::vector<uint8_t> tail = {sequence, count};
    tail.insert(tail.end(), 20, fill);
    return WithZero("ICC_PROFILE", tail);
}

// Returns the first segment with the given marker code, or nullptr when there is none.
const TJpegSegment* FindSegment(const std::vector<TJpegSegment>& segments, uint8_t marker) {
    const auto it = std::find_if(segments.begin(), segments.end(),
                                 [marker](const TJpegSegment& s) { return s.marker == marker; });
    return it == segments.end() ? nullptr : &*it;
}

// Checks the defaults: SOI (0xD8) first, a JFIF APP0 (0xE0) right after it, no Adobe APP14 (0xEE),
// no progressive frame (0xC2), a baseline frame (0xC0) and EOI (0xD9) as the last two bytes.
TEST(JpegWrite, DefaultSettingsGiveBaselineJfifWithTwoByTwoSampling) {
    auto bitmap = MakePatternBitmap(40, 24);
    TIOParamsVals params;
    const TWriteResult result = Write(*bitmap, params);
    ASSERT_FALSE(result.aborting);
    const auto segments = ListJpegSegments(result.jpeg);
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[0].marker, 0xD8);
    ASSERT_EQ(segments[1].marker, 0xE0);
    // "JFIF\0", version 1.01, unit 1, 300 x 300, no thumbnail.
    const std::vector<uint8_t> jfif = {'J', 'F',  'I',  'F',  0,    1, 1,
                                       1,   0x01, 0x2C, 0x01, 0x2C, 0, 0};
    EXPECT_EQ(segments[1].data, jfif);
    EXPECT_EQ(FindSegment(segments, 0xEE), nullptr);
    EXPECT_EQ(FindSegment(segments, 0xC2), nullptr);
    const TJpegSegment* frame = FindSegment(segments, 0xC0);
    ASSERT_NE(frame, nullptr);
    // A three-component frame header has 6 fixed bytes plus 3 per component, so 15 bytes. Index 5
    // is the component count, and the sampling factors of the first two components are at indices
    // 7 and 10.
    ASSERT_GE(frame->data.size(), 15u);
    EXPECT_EQ(frame->data[5], 3);      // components
    EXPECT_EQ(frame->data[7], 0x22);   // luminance 2 x 2
    EXPECT_EQ(frame->data[10], 0x11);  // chroma 1 x 1
    EXPECT_EQ(result.jpeg.end()[-2], 0xFF);
    EXPECT_EQ(result.jpeg.end()[-1], 0xD9);
}

// The writer must produce exactly what the codec makes when driven directly with the same
// pixels and settings: standard tables, quality scaling, sampling, progression and markers.
struct TIdentityCase {
    // codecColorSpace is what the direct codec encode is told for the file. lumaH and lumaV are
    // the luminance sampling factors it is told to use.
    const char* name;
    TIOJPEGColorSpace colorSpace;
    J_COLOR_SPACE codecColorSpace;
    int quality;
    bool progressive;
    TIOJPEGChromaSubsampling subsampling;
    int lumaH, lumaV;
};

class JpegWriteIdentity : public ::testing::TestWithParam<TIdentityCase> {};

// Writes a 37 x 29 picture, whose edges cut blocks in both directions, with one comment segment.
// The result must equal, byte for byte, the fixture encoder's output for the same spec.
TEST_P(JpegWriteIdentity, MatchesDirectCodecEncode) {
    const TIdentityCase& c = GetParam();
    auto bitmap = MakePatternBitmap(37, 29);
    TIOParamsVals params;
    params.JpegColorSpace = c.colorSpace;
    params.JpegQuality = c.quality;
    params.JpegProgressive = c.progressive;
    params.JpegChromaSubsampling = c.subsampling;
    params.JpegMarkerList.AddMarker(0xFE, Bytes("a comment"));
    const TWriteResult result = Write(*bitmap, params);

    TJpegFixtureSpec spec;
    spec.width = 37;
    spec.height = 29;
    spec.fileColorSpace = c.codecColorSpace;
    spec.quality = c.quality;
    spec.progressive = c.progressive;
    spec.lumaH = c.lumaH;
    spec.lumaV = c.lumaV;
    spec.markers = {{0xFE, Bytes("a comment")}};
    EXPECT_EQ(result.jpeg, EncodeJpegFixture(spec));
}

// Grey and Rgb carry jss420 yet expect 1 x 1 sampling. 4:2:2 expects 2 x 1, and 4:4:4 expects 1 x
// 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, JpegWriteIdentity,
    ::testing::Values(TIdentityCase{"Default", jcYCbCr, JCS_YCbCr, 80, false, jss420, 2, 2},
                      TIdentityCase{"Quality50", jcYCbCr, JCS_YCbCr, 50, false, jss420, 2, 2},
                      TIdentityCase{"Quality5Sampling422", jcYCbCr, JCS_YCbCr, 5, false, jss422, 2,
                                    1},
                      TIdentityCase{"Sampling444", jcYCbCr, JCS_YCbCr, 95, false, jss444, 1, 1},
                      TIdentityCase{"Progressive", jcYCbCr, JCS_YCbCr, 75, true, jss420, 2, 2},
                      TIdentityCase{"Grey", jcGrayScale, JCS_GRAYSCALE, 80, false, jss420, 1, 1},
                      TIdentityCase{"Rgb", jcRGB, JCS_RGB, 60, false, jss420, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// 0 must give the same file as 1, and 101 the same as 100. The third check proves the two ends
// really differ, so the first two are not equal by accident.
TEST(JpegWrite, QualityOutsideOneToHundredIsClamped) {
    auto bitmap = MakePatternBitmap(24, 24);
    TIOParamsVals params;
    const auto encodeAt = [&](int quality) {
        params.JpegQuality = quality;
        return Write(*bitmap, params).jpeg;
    };
    EXPECT_EQ(encodeAt(0), encodeAt(1));
    EXPECT_EQ(encodeAt(101), encodeAt(100));
    EXPECT_NE(encodeAt(1), encodeAt(100));
}

// colorSpace is a plain byte so that a value outside the enum, 9, can be passed through the cast
// below.
struct TColorSpaceCase {
    const char* name;
    uint8_t colorSpace;
    J_COLOR_SPACE fileColorSpace;
    int components;
    bool jfif;
    int adobeTransform;  // -1: no APP14
};

class JpegWriteColorSpace : public ::testing::TestWithParam<TColorSpaceCase> {};

// Checks, for each colour space, whether JFIF APP0 and Adobe APP14 are present and, if APP14 is,
// its transform byte. It also checks the colour space the decoder reports and the component count
// in the frame header.
TEST_P(JpegWriteColorSpace, WritesComponentsAndHeaderSegments) {
    const TColorSpaceCase& c = GetParam();
    auto bitmap = MakePatternBitmap(16, 16);
    TIOParamsVals params;
    params.JpegColorSpace = static_cast<TIOJPEGColorSpace>(c.colorSpace);
    const TWriteResult result = Write(*bitmap, params);
    const auto segments = ListJpegSegments(result.jpeg);
    const TJpegSegment* jfif = FindSegment(segments, 0xE0);
    const TJpegSegment* adobe = FindSegment(segments, 0xEE);
    EXPECT_EQ(jfif != nullptr, c.jfif);
    ASSERT_EQ(adobe != nullptr, c.adobeTransform >= 0);
    if (adobe) {
        // The APP14 body is 12 bytes: "Adobe", a 2-byte version, two 2-byte flag words, then the
        // transform byte at index 11.
        ASSERT_EQ(adobe->data.size(), 12u);
        EXPECT_EQ(adobe->data[11], c.adobeTransform);
    }
    const auto decoded = DecodeJpegFixture(result.jpeg);
    EXPECT_EQ(decoded.fileColorSpace, c.fileColorSpace);
    const TJpegSegment* frame = FindSegment(segments, 0xC0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->data[5], c.components);
}

// Only YCbCr, Grey and CMYK get JFIF. RGB and CMYK get transform 0, YCCK gets 2, and the unknown
// value 9 is written as RGB with transform 0.
INSTANTIATE_TEST_SUITE_P(
    Spaces, JpegWriteColorSpace,
    ::testing::Values(TColorSpaceCase{"YCbCr", jcYCbCr, JCS_YCbCr, 3, true, -1},
                      TColorSpaceCase{"Grey", jcGrayScale, JCS_GRAYSCALE, 1, true, -1},
                      TColorSpaceCase{"Rgb", jcRGB, JCS_RGB, 3, false, 0},
                      TColorSpaceCase{"Cmyk", jcCMYK, JCS_CMYK, 4, true, 0},
                      TColorSpaceCase{"Ycck", jcYCbCrK, JCS_YCCK, 4, false, 2},
                      TColorSpaceCase{"UnknownValueIsRgb", 9, JCS_RGB, 3, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegWrite, CmykRowsGoThroughTheRowConverter) {
    // Pure red under the fixed formula: K' = 255, bytes 255, 0, 0, 255 (complemented inks).
    TIEBitmap bitmap(8, 8, ie24RGB);
    bitmap.Fill(0x0000FF);
    TIOParamsVals params;
    params.JpegColorSpace = jcCMYK;
    params.JpegQuality = 100;
    // Turns profile conversion off so the fixed formula is used, and restores the previous value
    // after the write, so other tests see the same setting.
    const bool profile = CmykProfileConversion.exchange(false);
    const TWriteResult result = Write(bitmap, params);
    CmykProfileConversion = profile;
    const auto decoded = DecodeJpegFixture(result.jpeg);
    ASSERT_EQ(decoded.components, 4);
    // The first pixel's four samples are checked. A tolerance of 2 allows for loss in the encode
    // even at quality 100.
    for (int i = 0; i < 4; ++i) {
        const int expected[] = {255, 0, 0, 255};
        EXPECT_NEAR(decoded.samples[i], expected[i], 2) << "sample " << i;
    }
}

// JFIF density keeps the low 16 bits of the DPI, and 0 means 300. For example, 65536 + 96 is
// 0x10060, whose low 16 bits are 0x0060, or 96; 65536 alone gives 0.
TEST(JpegWrite, DensityIsTheLow16BitsOfTheResolutionWithZeroAsDefault) {
    auto bitmap = MakePatternBitmap(8, 8);
    const struct {
        int32_t dpi;
        uint16_t written;
    } cases[] = {{0, 300}, {72, 72}, {65536, 0}, {65536 + 96, 96}};
    for (const auto& c : cases) {
        TIOParamsVals params;
        params.SetDpiX(c.dpi);
        params.SetDpiY(c.dpi);
        const auto segments = ListJpegSegments(Write(*bitmap, params).jpeg);
        // In the APP0 body, index 7 is the density unit (1, dots per inch). Indices 8 to 9 and 10
        // to 11 hold X and Y density, high byte first.
        ASSERT_EQ(segments[1].marker, 0xE0);
        const auto& d = segments[1].data;
        EXPECT_EQ(d[7], 1) << c.dpi;
        EXPECT_EQ((d[8] << 8) | d[9], c.written) << c.dpi;
        EXPECT_EQ((d[10] << 8) | d[11], c.written) << c.dpi;
    }
}

// Entries are added unsorted, with ICC chunk 2 before chunk 1 and an APP14 (0xEE) among them. The
// written file must hold them in sorted order with the APP14 dropped.
TEST(JpegWrite, KeptMarkersAreSortedAndApp14IsNeverWritten) {
    auto bitmap = MakePatternBitmap(8, 8);
    TIOParamsVals params;
    TIEMarkerList& list = params.JpegMarkerList;
    list.AddMarker(0xFE, Bytes("comment"));
    list.AddMarker(0xEE, Bytes("Adobe from an earlier file"));
    list.AddMarker(0xE2, IccChunk(2, 2, 0xBB));
    list.AddMarker(0xE1, WithZero("http://ns.example/xmp"));
    list.AddMarker(0xE2, IccChunk(1, 2, 0xAA));
    list.AddMarker(0xED, WithZero("Photoshop 3.0"));
    list.AddMarker(0xE1, WithZero("Exif", {0, 'I', 'I'}));
    const TWriteResult result = Write(*bitmap, params);
    ASSERT_FALSE(result.aborting);

    std::vector<TJpegSegment> kept;
    for (const auto& s : ListJpegSegments(result.jpeg)) {
        // Only codes 0xE1 to 0xFE are kept. This leaves out the writer's own JFIF APP0 and the
        // table, frame and scan segments, whose codes are all lower.
        if (s.marker >= 0xE1 && s.marker <= 0xFE) kept.push_back(s);
    }
    const std::vector<TJpegSegment> expected = {{0xE1, WithZero("Exif", {0, 'I', 'I'})},
                                                {0xE1, WithZero("http://ns.example/xmp")},
                                                {0xE2, IccChunk(1, 2, 0xAA)},
                                                {0xE2, IccChunk(2, 2, 0xBB)},
                                                {0xED, WithZero("Photoshop 3.0")},
                                                {0xFE, Bytes("comment")}};
    ASSERT_EQ(kept.size(), expected.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].marker, expected[i].marker) << i;
        EXPECT_EQ(kept[i].data, expected[i].data) << i;
    }
}

// A segment's 2-byte length field counts itself, so at most 65,533 data bytes fit. 65,534 bytes
// would need a length of 65,536, so the write raises this message and sets the flag rather than
// cutting the data.
TEST(JpegWrite, MarkerTooLongForASegmentFailsInsteadOfBeingCut) {
    auto bitmap = MakePatternBitmap(8, 8);
    TIOParamsVals params;
    params.JpegMarkerList.AddMarker(0xE5, std::vector<uint8_t>(65534, 7));
    TMemoryStream stream;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    try {
        WriteJpeg(stream, *bitmap, params, progress);
        FAIL() << "no exception";
    } catch (const EIEJpegException& e) {
        EXPECT_STREQ(e.what(), "Bogus marker length");
    }
    EXPECT_TRUE(aborting);
}

// 70,000 columns exceed the codec's 65,500 limit. The codec's message comes through in the
// exception, and the flag is set as well.
TEST(JpegWrite, OversizedPictureRaisesTheCodecErrorWithItsValue) {
    TIEBitmap bitmap(70000, 1, ie24RGB);
    ASSERT_FALSE(bitmap.IsEmpty());
    TIOParamsVals params;
    TMemoryStream stream;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    try {
        WriteJpeg(stream, bitmap, params, progress);
        FAIL() << "no exception";
    } catch (const EIEJpegException& e) {
        EXPECT_STREQ(e.what(), "Maximum supported image dimension is 65500 pixels");
    }
    EXPECT_TRUE(aborting);
}

// Alpha is x * 16 across each row. The file must equal the one written without alpha, and the
// alpha must be untouched afterwards: at x = 5 it is still 5 * 16 = 80.
TEST(JpegWrite, AlphaChannelIsNeitherEncodedNorChanged) {
    auto plain = MakePatternBitmap(16, 16);
    auto withAlpha = MakePatternBitmap(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) withAlpha->SetAlpha(x, y, static_cast<uint8_t>(x * 16));
    }
    TIOParamsVals params;
    EXPECT_EQ(Write(*withAlpha, params).jpeg, Write(*plain, params).jpeg);
    ASSERT_TRUE(withAlpha->HasAlphaChannel());
    EXPECT_EQ(withAlpha->Alpha(5, 3), 80);
}

// A 1-bit picture, black at x < 8 and white from x = 8 on. It must still be ie1g after the write,
// so the encoder worked on a converted copy.
TEST(JpegWrite, OtherPixelFormatsAreEncodedFromACopy) {
    TIEBitmap bitmap(16, 8, ie1g);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) bitmap.SetPixels_ie1g(x, y, x >= 8);
    }
    TIOParamsVals params;
    params.JpegQuality = 100;
    const TWriteResult result = Write(bitmap, params);
    ASSERT_FALSE(result.aborting);
    EXPECT_EQ(bitmap.PixelFormat(), ie1g);
    const auto decoded = DecodeJpegFixture(result.jpeg);
    ASSERT_EQ(decoded.width, 16);
    // samples[0] is the first pixel and samples[3 * 15] is the first sample of pixel 15 in row 0,
    // at 3 samples per pixel. The margin of 16 allows for loss at the black and white edge.
    EXPECT_LT(decoded.samples[0], 16);             // left half black
    EXPECT_GT(decoded.samples[3 * 15], 255 - 16);  // right half white
}

// Each percentage may be reported at most once, in order. Height 1 gives only 100, height 200
// gives every value from 0 to 100, and height 300 gives 0 to 99.
TEST(JpegWrite, ProgressReportsTruncatedPercentagesOnce) {
    const struct {
        int height;
        int32_t last;
    } cases[] = {{1, 100}, {200, 100}, {300, 99}};
    for (const auto& c : cases) {
        TIEBitmap bitmap(4, c.height, ie24RGB);
        TIOParamsVals params;
        const TWriteResult result = Write(bitmap, params);
        std::vector<int32_t> expected;
        for (int32_t p = c.height == 1 ? 100 : 0; p <= c.last; ++p) expected.push_back(p);
        EXPECT_EQ(result.reports, expected) << "height " << c.height;
    }
}

// A stream that takes at most `budget` bytes, optionally raising instead of refusing.
class TLimitedStream : public TMemoryStream {
  public:
    // budget is the largest Size() the stream may reach. raises chooses between throwing and
    // accepting fewer bytes than asked.
    TLimitedStream(int64_t budget, bool raises) : budget_(budget), raises_(raises) {}
    int64_t Write(const void* buffer, int64_t count) override {
        // accepted is whatever fits under the budget. Once the budget is full it is 0, so a
        // non-raising stream returns a short count.
        const int64_t accepted = std::min(count, budget_ - Size());
        // A raising stream throws before storing anything, so a refused write never leaves part of
        // a block behind.
        if (accepted < count && raises_) throw EStreamError("disk full");
        return TMemoryStream::Write(buffer, accepted);
    }

  private:
    int64_t budget_;
    bool raises_;
};

// Noise keeps the encoding above one 65,536-byte block.
void FillNoise(TIEBitmap& bitmap) {
    // A fixed seed makes every run produce the same bytes. Each byte is the top 8 bits of the
    // 32-bit state after one step, and unsigned overflow wraps as defined.
    uint32_t seed = 12345;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanRow(y);
        for (int x = 0; x < bitmap.Width() * 3; ++x)
            row[x] = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
    }
}

// Each case must set the flag without letting an exception out of WriteJpeg. With a budget of
// 70,000, the first 65,536-byte block fits, the next one does not and the stream throws, so 65,536
// bytes remain; a budget of 0 leaves nothing.
TEST(JpegWrite, RefusedWritesSetAbortingWithoutRaising) {
    TIEBitmap noisy(256, 256, ie24RGB);
    FillNoise(noisy);
    const struct {
        int64_t budget;
        bool raises;
    } cases[] = {{0, false}, {0, true}, {65536, false}, {70000, true}};
    for (const auto& c : cases) {
        TLimitedStream stream(c.budget, c.raises);
        TIOParamsVals params;
        params.JpegQuality = 100;
        TWriteResult result;
        EXPECT_NO_THROW(result = Write(noisy, params, stream));
        EXPECT_TRUE(result.aborting) << c.budget;
        // Only whole blocks get through.
        EXPECT_EQ(stream.Size(), c.budget >= 65536 ? 65536 : 0) << c.budget;
    }
}

// The callback sets the flag at the first report of 50 or more. The write must stop after that row
// and keep only whole 65,536-byte blocks. A 512 x 512 noise picture at quality 100 has flushed at
// least one block by then.
TEST(JpegWrite, AbortFromProgressStopsAfterTheRowAndLeavesOnlyFlushedBlocks) {
    TIEBitmap noisy(512, 512, ie24RGB);
    FillNoise(noisy);
    TIOParamsVals params;
    params.JpegQuality = 100;
    TMemoryStream stream;
    bool aborting = false;
    std::vector<int32_t> reports;
    TProgressRec progress;
    progress.Aborting = &aborting;
    progress.fOnProgress = [&](void*, int32_t percent) {
        reports.push_back(percent);
        if (percent >= 50) aborting = true;
    };
    EXPECT_NO_THROW(WriteJpeg(stream, noisy, params, progress));
    EXPECT_TRUE(aborting);
    // No report follows the one that set the flag.
    EXPECT_EQ(reports.back(), 50);
    EXPECT_EQ(stream.Size() % 65536, 0);
    EXPECT_GT(stream.Size(), 0);
}

// A picture with no pixels gives no bytes at all and sets the flag.
TEST(JpegWrite, EmptyPictureWritesNothingAndAborts) {
    TIEBitmap empty;
    TIOParamsVals params;
    const TWriteResult result = Write(empty, params);
    EXPECT_TRUE(result.aborting);
    EXPECT_TRUE(result.jpeg.empty());
}

}  // namespace
}  // namespace velkaro
