// HEIF, AVIF, WebP and JPEG XL files through the whole conversion: every extension converts,
// the copy is upright where the format turns its pixels, and metadata and colour profile
// travel into the copy as a JPEG source's do.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"
#include "support/byte_stream.h"
#include "support/modern_corpus.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

std::string Fixture(const std::string& path) {
    return std::string(VELKARO_TEST_DATA) + "/" + path;
}

// The copy's record, as its header tells it.
struct TCopy {
    explicit TCopy(const std::string& path) {
        TMemoryStream stream = testing::StreamOf(testing::FileBytes(path));
        TIEBitmap none;
        bool aborted = false;
        TProgressRec progress;
        progress.Aborting = &aborted;
        TJpegReadOptions headerOnly;
        headerOnly.headerOnly = true;
        ReadJpeg(stream, none, params, progress, headerOnly);
        EXPECT_FALSE(aborted);
    }
    TIOParamsVals params;
};

struct PipelineCase {
    const char* fixture;
    const char* name;  // the source's name, for its extension
    int32_t width;     // of the copy in a 100 × 100 box
    int32_t height;
};

class NewerFormatsPipeline : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(NewerFormatsPipeline, ConvertsIntoTheBox) {
    const PipelineCase& c = GetParam();
    testing::ScratchFolder folder;
    const std::string source =
        folder.Write(std::string("in/") + c.name, testing::FileBytes(Fixture(c.fixture)));
    const ResizeResult result = Resize({source, folder.Folder("out"), 100, 100, 4, 20});
    ASSERT_EQ(result.code, 0) << result.error;
    EXPECT_EQ(result.outputWidth, c.width);
    EXPECT_EQ(result.outputHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    EveryExtension, NewerFormatsPipeline,
    ::testing::Values(PipelineCase{"heif/hevc_rgb.heic", "photo.heic", 100, 64},
                      PipelineCase{"heif/hevc_alpha.heic", "photo.HEIF", 100, 64},
                      PipelineCase{"heif/hevc_deep10.heic", "photo.hif", 100, 64},
                      PipelineCase{"heif/av1_irot90.avif", "photo.avif", 64, 100},
                      PipelineCase{"webp/alpha_lossy.webp", "photo.webp", 100, 64},
                      PipelineCase{"jxl/recompressed_jpeg.jxl", "photo.jxl", 64, 100}),
    [](const auto& info) { return std::to_string(info.index); });

struct OrientationCase {
    const char* fixture;
    const char* name;
    int32_t copyOrientation;  // what the copy's EXIF says
    bool portrait;            // how the copy's pixels stand
};

class NewerFormatsMetadata : public ::testing::TestWithParam<OrientationCase> {};

// HEIF and JPEG XL pictures are turned by the reader, so the copy says 1; a WebP keeps its
// pixels and its EXIF orientation, as a JPEG source does.
TEST_P(NewerFormatsMetadata, TheCopyCarriesExifXmpAndProfile) {
    const OrientationCase& c = GetParam();
    testing::ScratchFolder folder;
    const std::string source =
        folder.Write(std::string("in/") + c.name, testing::FileBytes(Fixture(c.fixture)));
    const ResizeResult result = Resize({source, folder.Folder("out"), 100, 100, 0, 20});
    ASSERT_EQ(result.code, 0) << result.error;
    EXPECT_EQ(result.outputHeight > result.outputWidth, c.portrait);
    const TCopy copy(result.outputPath);
    EXPECT_TRUE(copy.params.HasExif);
    EXPECT_EQ(copy.params.ExifMake, "Velkaro Test");
    EXPECT_EQ(copy.params.ExifOrientation(), c.copyOrientation);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NewerFormatsMetadata,
    ::testing::Values(OrientationCase{"heif/av1_metadata.avif", "m.avif", 1, true},
                      OrientationCase{"webp/metadata.webp", "m.webp", 6, false},
                      OrientationCase{"jxl/recompressed_jpeg.jxl", "m.jxl", 1, true}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(NewerFormatsMetadata, ProfileAndXmpReachTheCopy) {
    for (const char* fixture : {"heif/av1_metadata.avif", "webp/metadata.webp"}) {
        SCOPED_TRACE(fixture);
        testing::ScratchFolder folder;
        const std::string source = folder.Write(std::filesystem::path(fixture).filename().string(),
                                                testing::FileBytes(Fixture(fixture)));
        const ResizeResult result = Resize({source, folder.Folder("out"), 100, 100, 0, 20});
        ASSERT_EQ(result.code, 0) << result.error;
        TCopy copy(result.outputPath);
        ASSERT_TRUE(copy.params.HasSourceColorProfile());
        EXPECT_EQ(copy.params.SourceColorProfile().Description(), "sRGB built-in");
        EXPECT_NE(copy.params.XmpPacket.find("xmpmeta"), std::string::npos);
    }
}

// The values exiftool reads from the photo (Make, Model, Date/Time Original, GPS Position,
// Profile Description) are the copy's.
TEST(NewerFormatsCorpus, IphonePhotoConvertsUprightWithProfileAndExif) {
    const std::string path = testing::ModernCorpusFile("IMG_5195.HEIC");
    testing::ScratchFolder folder;
    const ResizeResult result = Resize({path, folder.Folder("out"), 1000, 1000, 4, 100});
    ASSERT_EQ(result.code, 0) << result.error;
    EXPECT_EQ(result.outputWidth, 774);  // 2566 × 3313 as displayed
    EXPECT_EQ(result.outputHeight, 1000);
    TCopy copy(result.outputPath);
    EXPECT_EQ(copy.params.SourceColorProfile().Description(), "Display P3");
    EXPECT_EQ(copy.params.ExifMake, "Apple");
    EXPECT_EQ(copy.params.ExifModel, "iPhone 11 Pro Max");
    EXPECT_EQ(copy.params.ExifDateTimeOriginal, "2021:04:11 15:47:53");
    EXPECT_EQ(copy.params.ExifOrientation(), 1);
    // 39 deg 3' 4.84" N, 94 deg 17' 19.58" W
    EXPECT_EQ(copy.params.ExifGPSLatitudeRef, "N");
    EXPECT_EQ(copy.params.ExifGPSLongitudeRef, "W");
    EXPECT_EQ(copy.params.ExifGPSLatitude[0], 39);
    EXPECT_EQ(copy.params.ExifGPSLatitude[1], 3);
    EXPECT_NEAR(copy.params.ExifGPSLatitude[2], 4.84, 0.005);
    EXPECT_EQ(copy.params.ExifGPSLongitude[0], 94);
    EXPECT_EQ(copy.params.ExifGPSLongitude[1], 17);
    EXPECT_NEAR(copy.params.ExifGPSLongitude[2], 19.58, 0.005);
}

}  // namespace
}  // namespace velkaro
