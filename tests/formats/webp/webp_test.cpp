/*
 * Tests ReadWebp on fixtures and on crafted files. Decoded pixels are compared with dwebp's
 * through the yardstick helpers, and header-only reads must fill the expected record. EXIF, XMP
 * and ICC chunks must land in the fields a JPEG source would use. Further tests cover truncated
 * and damaged files, ignoring alpha, an animation frame smaller than its canvas, and canvases
 * refused by the pixel ceiling before any bitmap is made. IsWebpStream must check the signature
 * without moving the stream position.
 */
#include "formats/webp/webp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/markers.h"
#include "formats/toolkit/sizelimit.h"
#include "support/library_yardstick.h"

namespace velkaro {
namespace {

using testing::TReaderRun;

std::vector<uint8_t> Fixture(const std::string& name) {
    return testing::FixtureBytes("webp", name);
}

// libwebp turns YUV into RGB the same way for dwebp and for us: equal samples, also for lossy
// files.
TEST(WebpYardstick, FixturesDecodeAsDwebpDecodesThem) {
    for (const char* name : {"lossy.webp", "lossless.webp", "alpha_lossy.webp",
                             "alpha_lossless.webp", "animated.webp", "metadata.webp"}) {
        testing::ExpectYardstickPixels(ReadWebp, "webp", name);
    }
}

class WebpHeader : public ::testing::TestWithParam<testing::TExpectedRecord> {};

TEST_P(WebpHeader, FillsTheRecordWithoutDecoding) {
    testing::ExpectHeaderOnlyRecord(ReadWebp, "webp", GetParam());
}

// Cases are named by index because gtest names cannot contain the dots in the file names.
INSTANTIATE_TEST_SUITE_P(
    Webp, WebpHeader,
    ::testing::Values(testing::TExpectedRecord{"lossy.webp", "lossy WebP", 45, 29, 8, 3, 1},
                      testing::TExpectedRecord{"alpha_lossless.webp", "lossless WebP", 45, 29, 8, 4,
                                               1},
                      testing::TExpectedRecord{"animated.webp", "lossless WebP", 45, 29, 8, 3, 2}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Webp, ChunksGoWhereAJpegSourcesMetadataGoes) {
    TReaderRun run;
    run.Read(ReadWebp, Fixture("metadata.webp"));
    ASSERT_FALSE(run.aborting);
    EXPECT_TRUE(run.params.HasExif);
    EXPECT_EQ(run.params.ExifMake, "Velkaro Test");
    EXPECT_EQ(run.params.ExifModel, "Fixture Camera");
    // As for a JPEG source: the pixels as stored, the orientation kept for the copy.
    EXPECT_EQ(run.params.ExifOrientation(), 6);
    EXPECT_EQ(run.bitmap.Width(), 45);
    EXPECT_NE(run.params.XmpPacket.find("xmpmeta"), std::string::npos);
    ASSERT_TRUE(run.params.HasSourceColorProfile());
    EXPECT_EQ(run.params.SourceColorProfile().Description(), "sRGB built-in");
    const TIEMarkerList& markers = run.params.JpegMarkerList;
    // Of the metadata, only the ICC profile becomes a marker, as one APP2 block.
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers.MarkerCode(0), kMarkerAPP2);
    EXPECT_TRUE(MarkerDataIsText(markers.MarkerData(0), "ICC_PROFILE"));
    // Fourteen header bytes precede the profile: ICC_PROFILE with its terminating zero (12 bytes),
    // then the chunk number and chunk count, as JPEG APP2 ICC markers carry them.
    EXPECT_EQ(markers.MarkerData(0).size(), 14 + run.params.SourceColorProfile().Raw().size());
}

TEST(Webp, StillsWithoutAlphaStreamTheirRowsInOrder) {
    testing::ExpectRowsStreamedInOrder(ReadWebp, "webp", "lossy.webp");
}

TEST(Webp, IgnoringAlphaLeavesNoMask) {
    TReaderRun run;
    run.ignoreAlpha = true;
    run.Read(ReadWebp, Fixture("alpha_lossy.webp"));
    EXPECT_FALSE(run.aborting);
    EXPECT_FALSE(run.mask);
    EXPECT_EQ(run.bitmap.Width(), 45);
}

TEST(Webp, AFileCutShortKeepsItsFirstRowsAndAborts) {
    std::vector<uint8_t> file = Fixture("lossy.webp");
    TReaderRun whole;
    whole.Read(ReadWebp, file);
    // Three quarters of the file keeps the header, so the bitmap still has full height and its
    // first row must equal the whole file's.
    file.resize(file.size() * 3 / 4);
    TReaderRun cut;
    cut.Read(ReadWebp, file);
    EXPECT_TRUE(cut.aborting);
    ASSERT_EQ(cut.bitmap.Height(), 29);
    EXPECT_EQ(cut.bitmap.Pixels_ie24RGB(3, 0), whole.bitmap.Pixels_ie24RGB(3, 0));
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class WebpBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(WebpBad, Aborts) {
    TReaderRun run;
    run.Read(ReadWebp, GetParam().bytes);
    EXPECT_TRUE(run.aborting);
}

// The bytes before offset 25 are kept: the 12-byte RIFF header, the 8-byte chunk header and, for a
// VP8L stream, its signature byte and four bytes of size fields. XOR with 0x5A scrambles
// everything after them.
std::vector<uint8_t> Damaged(size_t at) {
    std::vector<uint8_t> file = Fixture("lossless.webp");
    for (size_t i = at; i < file.size(); ++i) file[i] ^= 0x5A;
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Webp, WebpBad,
    ::testing::Values(BadCase{"Empty", {}}, BadCase{"NotRiff", testing::Bytes("RIFX....WEBP")},
                      BadCase{"HeaderOnly", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}},
                      BadCase{"ScrambledImageData", Damaged(25)}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes the low `bytes` bytes of value, least significant first; WebP's 24-bit fields use bytes =
// 3.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The size field counts the data without padding, and an odd size gets one zero byte so that the
// next chunk starts at an even offset.
void PutChunk(std::vector<uint8_t>& out, const char* fourCc, const std::vector<uint8_t>& data) {
    out.insert(out.end(), fourCc, fourCc + 4);
    PutLE(out, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) out.push_back(0);
}

// An animation on a `width` × `height` canvas whose one frame is the 45 × 29 lossless fixture.
std::vector<uint8_t> AnimationOnCanvas(uint32_t width, uint32_t height) {
    const std::vector<uint8_t> still = Fixture("lossless.webp");
    // Takes everything after the 12-byte RIFF/WEBP header, which in this fixture is its single
    // VP8L chunk, header included.
    const std::vector<uint8_t> vp8l(still.begin() + 12, still.end());  // the VP8L chunk
    std::vector<uint8_t> header = {0x02, 0, 0, 0};                     // animation
    // VP8X stores the canvas width and height minus one, so 60 × 40 becomes 59 and 39.
    PutLE(header, width - 1, 3);
    PutLE(header, height - 1, 3);
    std::vector<uint8_t> frame;
    PutLE(frame, 0, 6);  // at 0, 0
    // The frame's width and height are also stored minus one: 45 × 29 becomes 44 and 28.
    PutLE(frame, 44, 3);
    PutLE(frame, 28, 3);
    PutLE(frame, 100, 3);  // duration
    frame.push_back(0);
    frame.insert(frame.end(), vp8l.begin(), vp8l.end());
    std::vector<uint8_t> chunks = {'W', 'E', 'B', 'P'};
    PutChunk(chunks, "VP8X", header);
    // Four bytes of background colour and two of loop count, all zero.
    PutChunk(chunks, "ANIM", {0, 0, 0, 0, 0, 0});
    PutChunk(chunks, "ANMF", frame);
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after the size field, starting at WEBP.
    PutLE(file, static_cast<uint32_t>(chunks.size()), 4);
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

TEST(Webp, AFrameSmallerThanItsCanvasLeavesTheRestTransparent) {
    TReaderRun run;
    run.Read(ReadWebp, AnimationOnCanvas(60, 40));
    ASSERT_FALSE(run.aborting);
    ASSERT_EQ(run.bitmap.Width(), 60);
    ASSERT_TRUE(run.mask);
    // The frame covers x 0 to 44 and y 0 to 28, so its last pixel is opaque and one step right or
    // down is transparent.
    EXPECT_EQ(run.mask->Pixel(44, 28), 255);
    EXPECT_EQ(run.mask->Pixel(45, 28), 0);
    EXPECT_EQ(run.mask->Pixel(44, 29), 0);
    TReaderRun still;
    still.Read(ReadWebp, Fixture("lossless.webp"));
    // Inside the frame, the canvas holds the still's own pixels.
    EXPECT_EQ(run.bitmap.Pixels_ie24RGB(44, 28), still.bitmap.Pixels_ie24RGB(44, 28));
}

TEST(Webp, ACanvasOverTheCeilingIsRefusedWithItsReason) {
    TReaderRun run;
    run.Read(ReadWebp, AnimationOnCanvas(60000, 60000));
    EXPECT_TRUE(run.aborting);
    EXPECT_EQ(run.refusal.kind, TSizeRefusalKind::OverPixelCeiling);
    // 60000 × 60000 = 3.6e9 pixels, a count beyond 32 bits, which is why int64_t is used.
    EXPECT_EQ(run.refusal.pixels, int64_t{60000} * 60000);
    EXPECT_TRUE(run.bitmap.IsEmpty());
}

TEST(Webp, ALoweredCeilingRefusesTheCanvasBeforeDecoding) {
    // One pixel below the fixture's 45 × 29 = 1305, so the declared size alone is refused.
    SetPixelCeiling(45 * 29 - 1);
    TReaderRun run;
    run.Read(ReadWebp, Fixture("lossy.webp"));
    // Restored straight after the read, so later tests see the default ceiling.
    SetPixelCeiling(kDefaultPixelCeiling);
    EXPECT_TRUE(run.aborting);
    EXPECT_TRUE(run.bitmap.IsEmpty());
}

TEST(Webp, ProbeReadsTheSignatureAndKeepsThePosition) {
    TMemoryStream webp = testing::StreamOf(Fixture("lossy.webp"));
    EXPECT_TRUE(IsWebpStream(webp));
    EXPECT_EQ(webp.Position(), 0);
    TMemoryStream other =
        testing::StreamOf({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
    EXPECT_FALSE(IsWebpStream(other));
    TMemoryStream tiny = testing::StreamOf(testing::Bytes("RIFF"));
    // Four bytes are too few for the signature, and the position must still come back to 0.
    EXPECT_FALSE(IsWebpStream(tiny));
    EXPECT_EQ(tiny.Position(), 0);
}

}  // namespace
}  // namespace velkaro
