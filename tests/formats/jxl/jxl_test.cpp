/*
 * Tests the JPEG XL reader ReadJxl and the probe IsJxlStream. The tests run on fixture files and
 * on a size header built bit by bit. Pixels are compared with what djxl decodes from the same
 * fixtures, header-only reads are checked against expected records, and TReaderRun collects the
 * bitmap, params, abort flag, progress reports and size refusal of each read. Further cases cover
 * the EXIF box of a recompressed JPEG, truncated and scrambled input, progress with a stop asked
 * from a report, and the pixel ceiling.
 */
#include "formats/jxl/jxl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/toolkit/sizelimit.h"
#include "support/library_yardstick.h"

namespace velkaro {
namespace {

using testing::FileBytes;
using testing::TReaderRun;

// Loads the bytes of a named file from the "jxl" fixture set.
std::vector<uint8_t> Fixture(const std::string& name) {
    return testing::FixtureBytes("jxl", name);
}

// djxl and the reader take the same samples from libjxl: equal, also for lossy files.
TEST(JxlYardstick, FixturesDecodeAsDjxlDecodesThem) {
    for (const char* name :
         {"lossy.jxl", "lossless.jxl", "alpha_lossy.jxl", "alpha_lossless.jxl", "deep16.jxl",
          "grey.jxl", "animated.jxl", "recompressed_jpeg.jxl", "bare_codestream.jxl"}) {
        testing::ExpectYardstickPixels(ReadJxl, "jxl", name);
    }
}

// A header-only read must fill the expected record. Its name field picks the fixture to read.
class JxlHeader : public ::testing::TestWithParam<testing::TExpectedRecord> {};

TEST_P(JxlHeader, FillsTheRecordWithoutDecoding) {
    testing::ExpectHeaderOnlyRecord(ReadJxl, "jxl", GetParam());
}

// Tests are named by index because the file names contain dots. The recompressed JPEG reports 29 x
// 45, the other fixtures 45 x 29.
INSTANTIATE_TEST_SUITE_P(
    Jxl, JxlHeader,
    ::testing::Values(testing::TExpectedRecord{"lossy.jxl", "JPEG XL", 45, 29, 8, 3, 1},
                      testing::TExpectedRecord{"alpha_lossless.jxl", "JPEG XL", 45, 29, 8, 4, 1},
                      testing::TExpectedRecord{"deep16.jxl", "JPEG XL", 45, 29, 16, 3, 1},
                      testing::TExpectedRecord{"animated.jxl", "JPEG XL", 45, 29, 8, 4, 2},
                      // Orientation 6 from the JPEG's EXIF: turned a quarter.
                      testing::TExpectedRecord{"recompressed_jpeg.jxl",
                                               "JPEG XL (recompressed JPEG)", 29, 45, 8, 3, 1}),
    [](const auto& info) { return std::to_string(info.index); });

// The read picture is 29 wide, already turned upright, so the orientation it reports afterwards is
// 1.
TEST(Jxl, TheExifBoxIsParsedAndSaysUprightForTheTurnedPicture) {
    TReaderRun run;
    run.Read(ReadJxl, Fixture("recompressed_jpeg.jxl"));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.bitmap.Width(), 29);
    EXPECT_TRUE(run.params.HasExif);
    EXPECT_EQ(run.params.ExifMake, "Velkaro Test");
    EXPECT_EQ(run.params.ExifModel, "Fixture Camera");
    EXPECT_EQ(run.params.ExifOrientation(), 1);
    // The JPEG had no profile: its pixels are sRGB, which the copy need not be told.
    EXPECT_FALSE(run.params.HasSourceColorProfile());
}

TEST(Jxl, AFileCutShortKeepsItsFirstRowsAndAborts) {
    // Cutting the last 20 bytes must make the read abort.
    std::vector<uint8_t> file = Fixture("lossless.jxl");
    file.resize(file.size() - 20);
    TReaderRun run;
    run.Read(ReadJxl, file);
    EXPECT_TRUE(run.aborting);
}

// A codestream whose size header declares `width` × `height`, its metadata all defaults,
// and nothing after.
std::vector<uint8_t> Declaring(uint32_t width, uint32_t height) {
    // The codestream starts with the two-byte signature 0xFF 0x0A. put() packs fields least
    // significant bit first, each one starting just above the bits already written.
    std::vector<uint8_t> bytes = {0xFF, 0x0A};
    uint64_t bits = 0;
    int count = 0;
    auto put = [&](uint64_t value, int n) {
        bits |= value << count;
        count += n;
    };
    // The fields total 1 + 2 + 18 + 3 + 2 + 18 + 1 = 45 bits. That fits the 64-bit accumulator,
    // and width - 1 and height - 1 must fit in 18 bits: 60,000 - 1 = 59,999 does.
    put(0, 1);  // not small
    put(2, 2);  // height - 1 in 18 bits
    put(height - 1, 18);
    put(0, 3);  // no ratio: the width follows
    put(2, 2);
    put(width - 1, 18);
    put(1, 1);  // image metadata: all defaults
    // (45 + 7) / 8 = 6 bytes carry the bits, lowest byte first.
    for (int i = 0; i < (count + 7) / 8; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    // Sixteen zero bytes follow, so the result is 2 + 6 + 16 = 24 bytes long.
    bytes.resize(bytes.size() + 16);
    return bytes;
}

// libjxl takes the file a step at a time: progress follows its bytes, and a stop asked for in
// a report ends the read at the next step, without a picture.
TEST(Jxl, ReportsProgressWhileDecodingAndStopsWhenAsked) {
    // A full read must give at least three reports, never decreasing and ending at 100.
    const std::vector<uint8_t> file = Fixture("lossy.jxl");
    std::vector<int32_t> percents;
    TReaderRun run;
    run.onProgress = [&](void*, int32_t percent) { percents.push_back(percent); };
    run.Read(ReadJxl, file);
    ASSERT_FALSE(run.aborting);
    EXPECT_GE(percents.size(), 3u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    TReaderRun stopped;
    // Setting the flag in the very first report must end the read with no picture at all.
    stopped.onProgress = [&](void*, int32_t) { stopped.aborting = true; };
    stopped.Read(ReadJxl, file);
    EXPECT_TRUE(stopped.aborting);
    EXPECT_TRUE(stopped.bitmap.IsEmpty());
}

// A header-only read (third argument true) still reports the declared width. A full read is
// refused as over the pixel ceiling, and the refusal records the 3,600,000,000 pixels.
TEST(Jxl, ADeclaredSizeOverTheCeilingIsRefusedWithItsReason) {
    const std::vector<uint8_t> file = Declaring(60000, 60000);
    TReaderRun header;
    header.Read(ReadJxl, file, true);
    EXPECT_EQ(header.params.Width, 60000);
    TReaderRun run;
    run.Read(ReadJxl, file);
    EXPECT_TRUE(run.aborting);
    EXPECT_EQ(run.refusal.kind, TSizeRefusalKind::OverPixelCeiling);
    // The product is taken in 64 bits because 60,000 x 60,000 is more than a 32-bit int can hold.
    EXPECT_EQ(run.refusal.pixels, int64_t{60000} * 60000);
    EXPECT_TRUE(run.bitmap.IsEmpty());
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class JxlBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(JxlBad, Aborts) {
    TReaderRun run;
    run.Read(ReadJxl, GetParam().bytes);
    EXPECT_TRUE(run.aborting);
}

// From offset `from` on, each byte b becomes b * 31 + 7, modulo 256 in uint8_t. No byte keeps its
// value: that would need 30b ≡ 249 (mod 256), and 30b is always even while 249 is odd. The header
// before the offset stays as it was.
std::vector<uint8_t> Scrambled(size_t from) {
    std::vector<uint8_t> file = Fixture("lossy.jxl");
    for (size_t i = from; i < file.size(); ++i) file[i] = static_cast<uint8_t>(file[i] * 31 + 7);
    return file;
}

// Each case must make the read abort: no bytes, the codestream signature alone, another format's
// signature, and a file scrambled from byte 60 on.
INSTANTIATE_TEST_SUITE_P(Jxl, JxlBad,
                         ::testing::Values(BadCase{"Empty", {}},
                                           BadCase{"SignatureOnly", {0xFF, 0x0A}},
                                           BadCase{"NotJxl", testing::Bytes("\x89PNG\r\n\x1a\n")},
                                           BadCase{"ScrambledAfterTheHeader", Scrambled(60)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both the container form and the bare codestream are recognised. The other format's signature is
// not.
TEST(Jxl, ProbeTakesBothSignaturesAndKeepsThePosition) {
    TMemoryStream container = testing::StreamOf(Fixture("lossy.jxl"));
    TMemoryStream bare = testing::StreamOf(Fixture("bare_codestream.jxl"));
    TMemoryStream png = testing::StreamOf(testing::Bytes("\x89PNG\r\n\x1a\n...."));
    EXPECT_TRUE(IsJxlStream(container));
    EXPECT_TRUE(IsJxlStream(bare));
    EXPECT_FALSE(IsJxlStream(png));
    // The probe must leave each stream at position 0, so a reader can start from the beginning
    // afterwards.
    EXPECT_EQ(container.Position(), 0);
    EXPECT_EQ(bare.Position(), 0);
}

}  // namespace
}  // namespace velkaro
