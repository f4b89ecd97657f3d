/*
 * Checks how the JPEG reader and writer handle metadata segments: EXIF resolution against the JFIF
 * density, which of several EXIF, XMP and APP13 blocks is parsed, what a save rebuilds and what it
 * copies as read, and the thumbnail-only read. Fixture files are built from TTiffBuilder pages and
 * the codec fixture encoder, then decoded by ReadJpeg into a TDecoded. The same TDecoded is then
 * handed straight to SaveJpeg, so the read and write paths run end to end. Written files are read
 * back and compared segment by segment through MarkerData. Each TDecoded's aborted flag is the one
 * that both calls report to.
 */
#include "formats/jpeg/jpegmetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors.h"
#include "formats/exif/exifblock.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/tiffbuilder.h"
#include "formats/xmp.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/jpegfixtures.h"

namespace velkaro {
namespace {

using testing::TTiffBuilder;
using testing::TTiffPage;

// Copies the text's bytes as they are; callers pass a string_view with an explicit length when a
// zero byte must be included.
std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An EXIF block whose IFD0 holds `ifd0` (and an empty EXIF directory).
std::vector<uint8_t> ExifWith(TTiffPage ifd0) {
    // Built in passes because the second page's offset is only known after a build, and writing it
    // into IFD0 must not change the layout it was taken from.
    TTiffBuilder builder;
    builder.pages = {ifd0, TTiffPage()};
    builder.Build();
    // A zero next-directory offset stops IFD0 from chaining to the second page, which is then
    // reached only through tag 34665.
    builder.nextOffsetOverride[0] = 0;
    // A placeholder value puts the tag in IFD0 before the offsets are measured, so the offset read
    // after the next build stays valid once the real value replaces it.
    builder.pages[0].Long(34665, {0});
    builder.Build();
    builder.pages[0].Long(34665, {builder.directoryOffsets[1]});
    // The APP1 data begins with the six-byte Exif header, followed by the TIFF bytes.
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> tiff = builder.Build();
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// Holds one picture's read state; aborted is wired into the progress record of both Decode and
// Save, so saving a decoded picture reports to the same flag.
struct TDecoded {
    bool aborted = false;
    TIEBitmap bitmap;
    TIOParamsVals params;
};

// Callers pass headerOnly when only the metadata in params is checked.
void Decode(const std::vector<uint8_t>& jpeg, TDecoded& out, bool headerOnly = false) {
    TMemoryStream stream = testing::StreamOf(jpeg);
    TProgressRec progress;
    progress.Aborting = &out.aborted;
    TJpegReadOptions options;
    options.headerOnly = headerOnly;
    ReadJpeg(stream, out.bitmap, out.params, progress, options);
}

std::vector<uint8_t> Save(TDecoded& picture) {
    TMemoryStream stream;
    TProgressRec progress;
    progress.Aborting = &picture.aborted;
    SaveJpeg(stream, picture.bitmap, picture.params, progress);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

struct TDpiCase {
    const char* name;
    uint8_t jfifUnit;
    uint16_t jfifDensity;
    TTiffPage ifd0;  // no tags: the file has no EXIF block
    int32_t dpi;
};

TEST(JpegMetadataRead, ExifResolutionReplacesTheJfifDensity) {
    TTiffPage perInch180, perInch300, none, perCentimetre100;
    perInch180.Rational(282, 180, 1).Rational(283, 180, 1).Short(296, {2});
    perInch300.Rational(282, 300, 1).Rational(283, 300, 1);
    none.Ascii(271, "Maker");
    perCentimetre100.Rational(282, 100, 1).Rational(283, 100, 1).Short(296, {3});
    // Expected dpi traces: a unit-0 JFIF with EXIF 180 per inch gives 180, EXIF 300 overrides JFIF
    // 72, a page without resolution tags leaves JFIF 72, 100 per centimetre becomes 254 (100 ×
    // 2.54), and no EXIF at all keeps JFIF 96.
    const TDpiCase cases[] = {
        {"aspect-only JFIF, EXIF 180 per inch", 0, 1, perInch180, 180},
        {"JFIF 72, EXIF 300 per inch", 1, 72, perInch300, 300},
        {"JFIF 72, EXIF without resolution", 1, 72, none, 72},
        {"EXIF 100 per centimetre", 1, 72, perCentimetre100, 254},
        {"JFIF 96 alone", 1, 96, TTiffPage(), 96},
    };
    for (const TDpiCase& c : cases) {
        testing::TJpegFixtureSpec spec;
        spec.densityUnit = c.jfifUnit;
        spec.xDensity = spec.yDensity = c.jfifDensity;
        // An APP1 is added only for a page with tags, which is why HasExif is expected to follow
        // the tag list.
        if (!c.ifd0.tags.empty()) spec.markers = {{0xE1, ExifWith(c.ifd0)}};
        TDecoded read;
        Decode(testing::EncodeJpegFixture(spec), read);
        EXPECT_FALSE(read.aborted) << c.name;
        EXPECT_EQ(read.params.DpiX(), c.dpi) << c.name;
        EXPECT_EQ(read.params.DpiY(), c.dpi) << c.name;
        EXPECT_EQ(read.params.HasExif, !c.ifd0.tags.empty()) << c.name;
    }
}

// Two EXIF blocks (makes "First" and "Second"), two XMP packets ("first", "second") and two
// APP13 blocks, the first without datasets.
std::vector<uint8_t> TwoOfEachBlock() {
    TTiffPage first, second;
    first.Ascii(271, "First");
    second.Ascii(271, "Second");
    TIOParamsVals withXmp;
    withXmp.XmpPacket = "<x:xmpmeta>first</x:xmpmeta>";
    TIOParamsVals otherXmp;
    otherXmp.XmpPacket = "<x:xmpmeta>second</x:xmpmeta>";
    TIEIPTCInfoList iptc;
    iptc.AddStringItem(2, 5, "Title");
    testing::TJpegFixtureSpec spec;
    // The explicit length 14 keeps the trailing zero in the first APP13, so it holds just the
    // signature and no resources.
    spec.markers = {{0xE1, ExifWith(first)},
                    {0xE1, ExifWith(second)},
                    {0xE1, BuildXmpBlock(withXmp)},
                    {0xE1, BuildXmpBlock(otherXmp)},
                    {0xED, Bytes(std::string_view("Photoshop 3.0\0", 14))},  // no datasets
                    {0xED, BuildIptcBlock(iptc, true)}};
    return testing::EncodeJpegFixture(spec);
}

TEST(JpegMetadataRead, OnlyTheFirstOfEachBlockIsParsed) {
    TDecoded read;
    Decode(TwoOfEachBlock(), read);
    EXPECT_EQ(read.params.ExifMake, "First");
    EXPECT_EQ(read.params.XmpPacket, "<x:xmpmeta>first</x:xmpmeta>");
    // The dataset-free first APP13 does not hide the single item in the second one.
    ASSERT_EQ(read.params.IptcInfo.Count(), 1);
    EXPECT_EQ(read.params.IptcInfo.StringItem(0), "Title");
    // Reading leaves the list unchanged; a changed list is what makes a save rebuild the APP13, as
    // a later write test shows.
    EXPECT_FALSE(read.params.IptcInfo.Changed());
}

// A camera-like file: EXIF with a thumbnail, XMP, an ICC chunk, an APP13 with IPTC datasets
// and a resolution record, and a comment.
std::vector<uint8_t> CameraJpeg(const std::vector<uint8_t>& app13) {
    TIOParamsVals camera;
    camera.HasExif = true;
    camera.SetOrientation(1);
    camera.SetExifXResolution(300);
    camera.SetExifYResolution(300);
    camera.ExifMake = "Maker";
    camera.ExifPixelXDimension = 4000;
    camera.EnsureExifThumbnail().Allocate(40, 30, ie24RGB);
    camera.XmpPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>packet</x:xmpmeta>   ";
    // Two hundred bytes of 7, whose first 14 are overwritten with an ICC chunk header numbered 1
    // of 1.
    std::vector<uint8_t> icc(200, 7);
    const std::string_view chunkHeader("ICC_PROFILE\0\x01\x01", 14);
    std::copy(chunkHeader.begin(), chunkHeader.end(), icc.begin());
    testing::TJpegFixtureSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.markers = {{0xE1, BuildExifBlock(camera)},
                    {0xE1, BuildXmpBlock(camera)},
                    {0xE2, icc},
                    {0xED, app13},
                    {0xFE, Bytes("a comment")}};
    return testing::EncodeJpegFixture(spec);
}

// APP13: one IPTC resource, then a resolution resource of 16 bytes.
std::vector<uint8_t> App13WithResolution() {
    TIEIPTCInfoList iptc;
    iptc.AddStringItem(2, 5, "Title");
    iptc.AddStringItem(2, 80, "Author");
    std::vector<uint8_t> block = BuildIptcBlock(iptc, true);
    const std::vector<uint8_t> resolution = {'8', 'B',  'I', 'M',  0x03, 0xED, 0, 0, 0, 0,
                                             0,   16,   0,   0x48, 0,    0,    0, 1, 0, 2,
                                             0,   0x48, 0,   0,    0,    1,    0, 2};
    // The resolution resource is appended after the IPTC resource, so the block's last 16 bytes
    // hold the record that the copy test overwrites.
    block.insert(block.end(), resolution.begin(), resolution.end());
    return block;
}

std::vector<uint8_t> MarkerData(const TIEMarkerList& markers, uint8_t code, int nth = 0) {
    for (int32_t i = 0; i < markers.Count(); ++i) {
        // nth counts down only on entries with the wanted code, so nth 1 returns the second such
        // entry; with fewer matches the result is empty.
        if (markers.MarkerCode(i) == code && nth-- == 0) {
            return std::vector<uint8_t>(markers.MarkerData(i).begin(), markers.MarkerData(i).end());
        }
    }
    return {};
}

TEST(JpegMetadataWrite, CopyCarriesRebuiltAndKeptBlocks) {
    const std::vector<uint8_t> app13 = App13WithResolution();
    TDecoded source;
    Decode(CameraJpeg(app13), source);
    ASSERT_FALSE(source.aborted);
    // Different X and Y values show that each axis reaches the EXIF block and the APP13 record on
    // its own.
    source.params.SetDpiX(72);
    source.params.SetDpiY(144);
    const std::vector<uint8_t> copy = Save(source);
    ASSERT_FALSE(source.aborted);

    TDecoded written;
    Decode(copy, written, true);
    const TIEMarkerList& markers = written.params.JpegMarkerList;
    // EXIF first among the APP1 entries, rebuilt little-endian with the output's resolution.
    const std::vector<uint8_t> exif = MarkerData(markers, 0xE1);
    ASSERT_TRUE(IsExifBlock(exif));
    // The byte after the Exif header is the TIFF byte-order mark.
    EXPECT_EQ(exif[6], 'I');
    EXPECT_EQ(written.params.ExifXResolution(), 72);
    EXPECT_EQ(written.params.DpiY(), 144);
    EXPECT_EQ(written.params.ExifMake, "Maker");
    EXPECT_EQ(written.params.ExifPixelXDimension, 4000);
    ASSERT_NE(written.params.ExifThumbnail(), nullptr);
    EXPECT_EQ(written.params.ExifThumbnail()->Width(), 40);
    // XMP with the same packet, ICC chunk and comment byte for byte.
    EXPECT_EQ(written.params.XmpPacket, source.params.XmpPacket);
    EXPECT_EQ(MarkerData(markers, 0xE2), MarkerData(source.params.JpegMarkerList, 0xE2));
    EXPECT_EQ(MarkerData(markers, 0xFE), Bytes("a comment"));
    // APP13 as read, except the resolution record: 72 and 144 as 16.16, units 1.
    std::vector<uint8_t> expected = app13;
    // The record is the block's last 16 bytes, so only that tail of the APP13 as read changes.
    const size_t record = app13.size() - 16;
    const std::vector<uint8_t> resolution = {0, 72, 0, 0, 0, 1, 0, 1, 0, 144, 0, 0, 0, 1, 0, 1};
    std::copy(resolution.begin(), resolution.end(),
              expected.begin() + static_cast<std::ptrdiff_t>(record));
    EXPECT_EQ(MarkerData(markers, 0xED), expected);
    EXPECT_EQ(written.params.IptcInfo.Count(), 2);

    // A second save of the same document writes the same bytes.
    EXPECT_EQ(Save(source), copy);
}

// The rebuilt EXIF and XMP blocks replace the first of each; the second ones are kept as
// read, however often the document is saved.
TEST(JpegMetadataWrite, SecondBlocksSurviveRepeatedSaves) {
    const std::vector<uint8_t> file = TwoOfEachBlock();
    TDecoded source;
    Decode(file, source);
    TDecoded original;
    // A header-only decode of the same file provides the raw kept segments to compare against.
    Decode(file, original, true);
    const std::vector<uint8_t> copy = Save(source);
    // Repeated saves must neither add more copies of the kept blocks nor alter the rebuilt ones.
    EXPECT_EQ(Save(source), copy);
    EXPECT_EQ(Save(source), copy);

    TDecoded written;
    Decode(copy, written, true);
    EXPECT_EQ(written.params.ExifMake, "First");
    EXPECT_EQ(written.params.XmpPacket, "<x:xmpmeta>first</x:xmpmeta>");
    const TIEMarkerList& markers = written.params.JpegMarkerList;
    int32_t app1Count = 0;
    for (int32_t i = 0; i < markers.Count(); ++i) app1Count += markers.MarkerCode(i) == 0xE1;
    // Four APP1 segments: the rebuilt EXIF and XMP take the places of the first of each, the
    // second of each is copied, and indices 1 and 3 are the copied ones in the original order.
    ASSERT_EQ(app1Count, 4);
    EXPECT_EQ(MarkerData(markers, 0xE1, 1), MarkerData(original.params.JpegMarkerList, 0xE1, 1));
    EXPECT_EQ(MarkerData(markers, 0xE1, 3), MarkerData(original.params.JpegMarkerList, 0xE1, 3));
}

TEST(JpegMetadataWrite, ChangedDatasetsRebuildTheApp13) {
    TDecoded source;
    Decode(CameraJpeg(App13WithResolution()), source);
    // Adding an item marks the list changed, so the save regenerates APP13 from the list alone and
    // the kept resolution resource is dropped.
    source.params.IptcInfo.AddStringItem(2, 120, "Caption");
    const std::vector<uint8_t> copy = Save(source);
    TDecoded written;
    Decode(copy, written, true);
    const std::vector<uint8_t> app13 = MarkerData(written.params.JpegMarkerList, 0xED);
    EXPECT_EQ(app13,
              BuildIptcBlock(source.params.IptcInfo, true));  // the resolution resource is gone
    EXPECT_EQ(written.params.IptcInfo.Count(), 3);
}

TEST(JpegMetadataWrite, BlockTooLongForASegmentFailsTheSave) {
    TDecoded source;
    Decode(CameraJpeg(App13WithResolution()), source);
    // A 65533-byte packet already fills the largest payload a segment can carry, since its 16-bit
    // length counts its own two bytes, so the XMP block built from it cannot fit.
    source.params.XmpPacket.assign(65533, 'x');
    TMemoryStream stream;
    TProgressRec progress;
    progress.Aborting = &source.aborted;
    try {
        SaveJpeg(stream, source.bitmap, source.params, progress);
        FAIL() << "no exception";
    } catch (const EIEJpegException& error) {
        // The failure surfaces as the codec's bad-length message, and the abort flag is raised as
        // well.
        EXPECT_STREQ(error.what(), "Bogus marker length");
    }
    EXPECT_TRUE(source.aborted);
}

TEST(JpegMetadataRead, ThumbnailOnlyLoadsTheExifThumbnail) {
    TDecoded read;
    read.params.SetThumbnailOnly(true);
    Decode(CameraJpeg(App13WithResolution()), read);
    EXPECT_FALSE(read.aborted);
    // 40 x 30 is the EXIF thumbnail's size, not the 64 x 48 picture's.
    EXPECT_EQ(read.bitmap.Width(), 40);
    EXPECT_EQ(read.bitmap.Height(), 30);

    TDecoded plain;  // no EXIF: the picture itself
    plain.params.SetThumbnailOnly(true);
    Decode(testing::EncodeJpegFixture({}), plain);
    // 16 is the fixture's default width.
    EXPECT_EQ(plain.bitmap.Width(), 16);
}

}  // namespace
}  // namespace velkaro
