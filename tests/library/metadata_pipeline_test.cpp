// A camera photo through the whole conversion: the copy carries the rebuilt EXIF block (with
// the output's resolution and a thumbnail that decodes), the IPTC datasets and the XMP text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/exif/exifblock.h"
#include "formats/ioparams.h"
#include "formats/iptc.h"
#include "formats/jpeg/jpeg.h"
#include "formats/xmp.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"
#include "support/byte_stream.h"
#include "support/jpegfixtures.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

// Builds a JPEG carrying EXIF, XMP and IPTC blocks, converts it, then reads back only the output's
// header to compare the metadata fields.
TEST(MetadataPipeline, CameraPhotoKeepsItsRebuiltMetadata) {
    TIOParamsVals camera;
    camera.HasExif = true;
    camera.SetOrientation(1);
    // The EXIF resolution of 180 differs from the JFIF density of 72 set below, so the later check
    // shows which of the two the output's EXIF carries.
    camera.SetExifXResolution(180);
    camera.SetExifYResolution(180);
    camera.ExifMake = "Maker";
    camera.ExifModel = "Model 7";
    camera.ExifExposureTime = 1.0 / 125;
    camera.ExifGPSVersionID = "2.2.0.0";
    camera.ExifGPSLatitudeRef = "N";
    camera.ExifGPSLatitude = {48, 51, 24.12};
    // The 160 x 120 thumbnail must come back with the same size after the conversion rebuilds the
    // EXIF block.
    camera.EnsureExifThumbnail().Allocate(160, 120, ie24RGB);
    camera.XmpPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>photo</x:xmpmeta>";
    TIEIPTCInfoList iptc;
    iptc.AddStringItem(2, 5, "Title");
    // A 3000-byte dataset beside the short title, so a long IPTC value must survive the conversion
    // too.
    iptc.AddStringItem(2, 120, std::string(3000, 'c'));

    testing::TJpegFixtureSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.xDensity = spec.yDensity = 72;
    // 0xE1 is APP1, which holds both the EXIF and the XMP block; 0xED is APP13, which holds the
    // IPTC block.
    spec.markers = {{0xE1, BuildExifBlock(camera)},
                    {0xE1, BuildXmpBlock(camera)},
                    {0xED, BuildIptcBlock(iptc, true)}};
    testing::ScratchFolder folder;
    const std::string source = folder.Write("in/photo.jpg", testing::EncodeJpegFixture(spec));
    const ResizeResult result = Resize({source, folder.Folder("out"), 320, 320, 2, 20});
    ASSERT_EQ(result.code, 0);

    std::ifstream in(result.outputPath, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    TMemoryStream stream = testing::StreamOf(bytes);
    TIEBitmap none;
    TIOParamsVals copy;
    bool aborted = false;
    TProgressRec progress;
    progress.Aborting = &aborted;
    TJpegReadOptions headerOnly;
    // Only the header is read, so the metadata fills copy without any pixels being decoded into
    // none.
    headerOnly.headerOnly = true;
    ReadJpeg(stream, none, copy, progress, headerOnly);
    ASSERT_FALSE(aborted);

    EXPECT_TRUE(copy.HasExif);
    EXPECT_EQ(copy.ExifMake, "Maker");
    EXPECT_EQ(copy.ExifModel, "Model 7");
    EXPECT_NEAR(copy.ExifExposureTime, 1.0 / 125, 1e-6);
    EXPECT_EQ(copy.ExifGPSLatitudeRef, "N");
    EXPECT_NEAR(copy.ExifGPSLatitude[2], 24.12, 1e-6);
    EXPECT_EQ(copy.ExifXResolution(), 180);  // the output's resolution, per inch
    EXPECT_EQ(copy.ExifResolutionUnit, 2);
    ASSERT_NE(copy.ExifThumbnail(), nullptr);
    EXPECT_EQ(copy.ExifThumbnail()->Width(), 160);
    EXPECT_EQ(copy.ExifThumbnail()->Height(), 120);
    EXPECT_EQ(copy.XmpPacket, camera.XmpPacket);
    // The expected list is the written datasets with the changed flag cleared, and the list read
    // back must equal it.
    EXPECT_EQ(copy.IptcInfo, [&] {
        TIEIPTCInfoList expected = iptc;
        expected.SetChanged(false);
        return expected;
    }());
}

}  // namespace
}  // namespace velkaro
