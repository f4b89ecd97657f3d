/*
 * Tests ReadHeif and the HEIF brand probes on fixtures from the heif test data and on edited
 * copies of them. Pixel checks compare with references made by libheif's own tooling. Other checks
 * cover the record filled from the header, colour profiles and metadata moved into the parameters,
 * and refusals, where the run's aborting flag is set and the bitmap stays empty. Declaring
 * rewrites the last ispe box of a fixture and Cut truncates one, giving files that must be
 * refused. The corpus tests read external photos, and the first of them runs heif-convert through
 * the shell, skipping when the tool is absent.
 */
#include "formats/heif/heif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/heif/heifbrand.h"
#include "formats/markers.h"
#include "formats/png/png.h"
#include "formats/toolkit/sizelimit.h"
#include "support/library_yardstick.h"
#include "support/modern_corpus.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::FileBytes;
using testing::TReaderRun;

std::vector<uint8_t> Fixture(const std::string& name) {
    return testing::FixtureBytes("heif", name);
}

// heif-convert and the reader ask libheif for the same RGB conversion: equal samples.
TEST(HeifYardstick, FixturesDecodeAsHeifConvertDecodesThem) {
    for (const char* name :
         {"hevc_rgb.heic", "hevc_alpha.heic", "hevc_deep10.heic", "av1_rgb.avif", "av1_alpha.avif",
          "av1_deep10.avif", "av1_deep12.avif", "av1_irot90.avif", "av1_mirrored.avif",
          "av1_irot180_flipped.avif", "av1_cropped.avif", "av1_grid.avif", "av1_metadata.avif",
          "av1_sequence.avif"}) {
        testing::ExpectYardstickPixels(ReadHeif, "heif", name);
    }
}

// Colours stored multiplied by their alpha come back divided by it, within what the
// multiplication rounded away (255 / alpha); left multiplied they would be far darker.
TEST(Heif, PremultipliedColoursAreDividedByTheirAlpha) {
    for (const std::string name : {"av1_premultiplied", "av1_premultiplied10"}) {
        SCOPED_TRACE(name);
        const std::string base = testing::FixturePath("heif", name);
        // The straight colours and the alpha come from separate PPM files beside the fixture; the
        // alpha is taken from the red channel.
        const testing::TPpmPicture straight = testing::ReadPpm(base + ".ppm");
        const testing::TPpmPicture alpha = testing::ReadPpm(base + ".alpha.ppm");
        TReaderRun run;
        run.Read(ReadHeif, Fixture(name + ".avif"));
        ASSERT_FALSE(run.aborting);
        ASSERT_TRUE(run.mask != nullptr);
        for (int y = 0; y < straight.height; ++y) {
            for (int x = 0; x < straight.width; ++x) {
                const int a = alpha.At(x, y).r;
                ASSERT_EQ(run.mask->Pixel(x, y), a);
                // Fully transparent pixels carry no colour to divide back, so they are skipped.
                if (a == 0) continue;
                const TRGB got = run.bitmap.Pixels_ie24RGB(x, y);
                const TRGB want = straight.At(x, y);
                // Integer division: alpha 255 allows 2, alpha 17 allows 16, and alpha 1 allows
                // 256, which accepts anything.
                const int tolerance = 255 / a + 1;
                ASSERT_LE(std::abs(got.r - want.r), tolerance) << x << "," << y << " alpha " << a;
                ASSERT_LE(std::abs(got.g - want.g), tolerance) << x << "," << y << " alpha " << a;
                ASSERT_LE(std::abs(got.b - want.b), tolerance) << x << "," << y << " alpha " << a;
            }
        }
    }
}

// A colour description without a profile becomes the profile it stands for, in the record and
// in the copy's chunks; sRGB needs none, and the PQ curve of HDR pictures no profile says.
TEST(Heif, ColourDescriptionsBecomeTheProfilesTheyStandFor) {
    // An empty profile means no profile and no chunk are expected; otherwise exactly one marker
    // must carry the profile.
    const struct {
        const char* file;
        std::string profile;
    } cases[] = {{"av1_display_p3.avif", "Display P3"},
                 {"av1_linear.avif", "BT.709 linear"},
                 {"av1_rgb.avif", ""},
                 {"av1_bt2020_pq.avif", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TReaderRun run;
        run.Read(ReadHeif, Fixture(c.file), true);
        ASSERT_FALSE(run.aborting);
        EXPECT_EQ(run.params.HasSourceColorProfile(), !c.profile.empty());
        if (run.params.HasSourceColorProfile()) {
            EXPECT_EQ(run.params.SourceColorProfile().Description(), c.profile);
        }
        EXPECT_EQ(run.params.JpegMarkerList.Count(), c.profile.empty() ? 0 : 1);
    }
}

class HeifHeader : public ::testing::TestWithParam<testing::TExpectedRecord> {};

TEST_P(HeifHeader, FillsTheRecordWithoutDecoding) {
    testing::ExpectHeaderOnlyRecord(ReadHeif, "heif", GetParam());
}

// Cases are named by their position, 0 to 6.
INSTANTIATE_TEST_SUITE_P(
    Heif, HeifHeader,
    ::testing::Values(testing::TExpectedRecord{"hevc_rgb.heic", "HEVC", 45, 29, 8, 3, 1},
                      testing::TExpectedRecord{"hevc_deep10.heic", "HEVC", 45, 29, 10, 3, 1},
                      testing::TExpectedRecord{"av1_alpha.avif", "AV1", 45, 29, 8, 4, 1},
                      // Stored 45 × 29: turned a quarter, and cropped
                      testing::TExpectedRecord{"av1_irot90.avif", "AV1", 29, 45, 8, 3, 1, 45, 29},
                      testing::TExpectedRecord{"av1_cropped.avif", "AV1", 31, 21, 8, 3, 1, 45, 29},
                      testing::TExpectedRecord{"av1_grid.avif", "AV1", 128, 128, 8, 3, 1},
                      testing::TExpectedRecord{"av1_sequence.avif", "AV1", 45, 29, 8, 4, 2}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Heif, MetadataGoesWhereAJpegSourcesGoesAndTheTurnedPictureSaysUpright) {
    TReaderRun run;
    run.Read(ReadHeif, Fixture("av1_metadata.avif"));
    ASSERT_FALSE(run.aborting);
    // The picture is stored 45 wide, so 29 means the irot turn was applied; Exif orientation 1
    // then says the pixels are already upright.
    EXPECT_EQ(run.bitmap.Width(), 29);  // turned by its irot
    EXPECT_TRUE(run.params.HasExif);
    EXPECT_EQ(run.params.ExifMake, "Velkaro Test");
    EXPECT_EQ(run.params.ExifDateTime, "2024:05:06 07:08:09");
    EXPECT_EQ(run.params.ExifOrientation(), 1);
    EXPECT_NE(run.params.XmpPacket.find("xmpmeta"), std::string::npos);
    ASSERT_TRUE(run.params.HasSourceColorProfile());
    ASSERT_EQ(run.params.JpegMarkerList.Count(), 1);
    // The profile travels as one marker whose data MarkerDataIsText matches with the ICC_PROFILE
    // text, as in a JPEG.
    EXPECT_TRUE(MarkerDataIsText(run.params.JpegMarkerList.MarkerData(0), "ICC_PROFILE"));
}

TEST(Heif, PicturesWithoutAlphaStreamTheirRowsInOrder) {
    testing::ExpectRowsStreamedInOrder(ReadHeif, "heif", "hevc_rgb.heic");
    testing::ExpectRowsStreamedInOrder(ReadHeif, "heif", "av1_irot90.avif");
}

// The file with the primary picture's ispe box saying `width` × `height` (the encoder made a
// grid of one tile: the tile's ispe comes first, the grid's last).
std::vector<uint8_t> Declaring(uint32_t width, uint32_t height) {
    // Starts from the HEVC fixture and overwrites only the width and height, so the coded stream
    // is unchanged.
    std::vector<uint8_t> file = Fixture("hevc_rgb.heic");
    static constexpr char kIspe[] = "ispe";
    // find_end returns the last "ispe", which the note above identifies as the grid's.
    const auto at = std::find_end(file.begin(), file.end(), kIspe, kIspe + 4);
    EXPECT_NE(at, file.end());
    // Writes v big-endian over four bytes: 60000 becomes 00 00 EA 60.
    auto put = [](std::vector<uint8_t>::iterator p, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(v >> shift);
    };
    put(at + 8, width);  // after the type, the version and the flags
    put(at + 12, height);
    return file;
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class HeifBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(HeifBad, AbortsWithoutAPicture) {
    TReaderRun run;
    run.Read(ReadHeif, GetParam().bytes);
    EXPECT_TRUE(run.aborting);
    // A refused file must leave no partial picture behind.
    EXPECT_TRUE(run.bitmap.IsEmpty());
}

std::vector<uint8_t> Cut(size_t keep) {
    std::vector<uint8_t> file = Fixture("av1_rgb.avif");
    // A `keep` beyond the file's length leaves the file whole.
    file.resize(std::min(keep, file.size()));
    return file;
}

// Declarations both larger and smaller than the coded 45 × 29 are refused, not only sizes over the
// ceiling.
INSTANTIATE_TEST_SUITE_P(
    Heif, HeifBad,
    ::testing::Values(BadCase{"Empty", {}}, BadCase{"NotHeif", testing::Bytes("GIF89a.......")},
                      BadCase{"CutInTheBoxes", Cut(100)}, BadCase{"CutInThePicture", Cut(450)},
                      // Declared far beyond the ceiling: refused before anything is decoded.
                      BadCase{"Declares60000Squared", Declaring(60000, 60000)},
                      // The coded picture is 45 × 29, whatever the file declares.
                      BadCase{"DeclaresMoreThanItsStream", Declaring(20000, 20000)},
                      BadCase{"DeclaresLessThanItsStream", Declaring(40, 25)}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture without its coding settings (no av1C box; found by fuzzing) is refused before
// libheif decodes it at the huge size its stream claims: already when only the header is read.
TEST(Heif, APictureWithoutCodingSettingsIsRefusedAtItsHeader) {
    TReaderRun run;
    run.Read(ReadHeif, Fixture("no_coding_settings.avif"), true);
    EXPECT_TRUE(run.aborting);
}

TEST(Heif, ALoweredCeilingRefusesThePictureWithItsReason) {
    // 45 × 29 = 1305 pixels, so a ceiling of 1304 refuses this picture by one pixel. The ceiling
    // is global and is restored before any check, so a failing check cannot leave it lowered for
    // later tests.
    SetPixelCeiling(45 * 29 - 1);
    TReaderRun run;
    run.Read(ReadHeif, Fixture("hevc_rgb.heic"));
    SetPixelCeiling(kDefaultPixelCeiling);
    EXPECT_TRUE(run.aborting);
    // The refusal kind shows the ceiling was the reason, not a decoding error.
    EXPECT_EQ(run.refusal.kind, TSizeRefusalKind::OverPixelCeiling);
    EXPECT_TRUE(run.bitmap.IsEmpty());
}

// Each stream is probed by both probes and its position is still 0 afterwards, so a probe must
// restore the stream after peeking.
TEST(Heif, ProbesTellTheFamiliesApartAndKeepThePosition) {
    TMemoryStream heic = testing::StreamOf(Fixture("hevc_rgb.heic"));
    TMemoryStream avif = testing::StreamOf(Fixture("av1_rgb.avif"));
    EXPECT_TRUE(IsHeifStream(heic));
    EXPECT_FALSE(IsAvifStream(heic));
    EXPECT_TRUE(IsAvifStream(avif));
    EXPECT_FALSE(IsHeifStream(avif));
    EXPECT_EQ(heic.Position(), 0);
    EXPECT_EQ(avif.Position(), 0);
}

struct BrandCase {
    const char* name;
    const char* brands;  // major, minor version, compatible brands
    THeifFamily family;
};

class HeifBrands : public ::testing::TestWithParam<BrandCase> {};

TEST_P(HeifBrands, NameTheFamily) {
    const std::string brands = GetParam().brands;
    // A minimal ftyp box: a 32-bit big-endian size of 8 header bytes plus the brand text, which
    // fits in the low byte because the brand strings are short, followed by the type.
    std::vector<uint8_t> box = {0,   0,   0,   static_cast<uint8_t>(8 + brands.size()),
                                'f', 't', 'y', 'p'};
    box.insert(box.end(), brands.begin(), brands.end());
    EXPECT_EQ(HeifFamilyOf(box), GetParam().family);
}

// The cases expect the major brand to name the family, except the generic mif1, which becomes Avif
// when avif is among the compatible brands and Heif otherwise; the isom and qt brands give None.
INSTANTIATE_TEST_SUITE_P(
    Heif, HeifBrands,
    ::testing::Values(BrandCase{"Heic", "heic....mif1heic", THeifFamily::Heif},
                      BrandCase{"Heix", "heix....", THeifFamily::Heif},
                      BrandCase{"HevcSequence", "hevc....msf1", THeifFamily::Heif},
                      BrandCase{"Avif", "avif....mif1miaf", THeifFamily::Avif},
                      BrandCase{"AvifSequence", "avis....msf1", THeifFamily::Avif},
                      BrandCase{"GenericWithAv1", "mif1....mif1avif", THeifFamily::Avif},
                      BrandCase{"GenericAlone", "mif1....mif1", THeifFamily::Heif},
                      BrandCase{"Mp4", "isom....iso2mp41", THeifFamily::None},
                      BrandCase{"Quicktime", "qt  ....", THeifFamily::None}),
    [](const auto& info) { return std::string(info.param.name); });

// The real photos against libheif's own tool, run here: heif-convert's PNG read back with the
// PNG reader.
TEST(HeifCorpus, PhotosDecodeAsHeifConvertDecodesThem) {
    // Skips when heif-convert is not on the shell's search path, since the reference is made at
    // run time.
    if (std::system("command -v heif-convert >/dev/null") != 0) {
        GTEST_SKIP() << "heif-convert (libheif-examples) is not installed";
    }
    for (const char* name : {"IMG_5195.HEIC", "samplefilehub.heif"}) {
        SCOPED_TRACE(name);
        const std::string path = testing::ModernCorpusFile(name);
        testing::ScratchFolder folder;
        const std::string png = folder / "yardstick.png";
        ASSERT_EQ(
            std::system(("heif-convert --quiet '" + path + "' '" + png + "' >/dev/null").c_str()),
            0);
        TReaderRun expected;
        expected.Read(ReadPng, FileBytes(png));
        TReaderRun run;
        run.Read(ReadHeif, FileBytes(path));
        ASSERT_FALSE(run.aborting);
        ASSERT_EQ(run.bitmap.Width(), expected.bitmap.Width());
        ASSERT_EQ(run.bitmap.Height(), expected.bitmap.Height());
        for (int y = 0; y < run.bitmap.Height(); ++y) {
            // Compares Width × 3 bytes per row, so both bitmaps are taken as three bytes per
            // pixel.
            const std::vector<uint8_t> want(expected.bitmap.ScanRow(y),
                                            expected.bitmap.ScanRow(y) + run.bitmap.Width() * 3);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), run.bitmap.ScanRow(y))) << y;
        }
    }
}

TEST(HeifCorpus, IphonePhotoCarriesItsProfileAndExif) {
    const std::string path = testing::ModernCorpusFile("IMG_5195.HEIC");
    TReaderRun run;
    run.Read(ReadHeif, FileBytes(path), true);
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.Width, 2566);
    EXPECT_EQ(run.params.Height, 3313);
    EXPECT_EQ(run.params.CodecName, "HEVC");
    EXPECT_EQ(run.params.SourceColorProfile().Description(), "Display P3");
    EXPECT_EQ(run.params.ExifMake, "Apple");
    EXPECT_EQ(run.params.ExifModel, "iPhone 11 Pro Max");
    EXPECT_EQ(run.params.ExifDateTimeOriginal, "2021:04:11 15:47:53");
    EXPECT_EQ(run.params.ExifGPSLatitudeRef, "N");
    EXPECT_FALSE(run.params.XmpPacket.empty());
}

}  // namespace
}  // namespace velkaro
