/*
 * Exercises TIOParamsVals, the parameter record that readers fill and writers consult, through its
 * reset paths and its copy. FillLikeAJpegRead loads the record with markers, IPTC, EXIF, profiles
 * and texts of several formats. Each test then applies one operation (SetDefaults, ClearMetadata,
 * ClearExif or Assign) and checks which groups are emptied and which survive. FakeOwner stands in
 * for the owning loader: it logs every resolution the record pushes to it and can offer a platform
 * bitmap size that a new record adopts. Several setters write one value into more than one field,
 * and the tests pin those links.
 */
#include "formats/ioparams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Copies the characters as bytes, including embedded NULs when the string was built with an
// explicit length.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The explicit length of 10 keeps the two NULs after "Exif" and the little-endian TIFF header
// "II*\0". The char-pointer constructor would stop at the first NUL.
const std::vector<uint8_t> kExifApp1 = Bytes(std::string("Exif\0\0II*\0", 10));
// 33 bytes: the 28-character namespace text, its NUL terminator and "<x/>". This forms an XMP APP1
// marker, which ClearExif must not take for EXIF.
const std::vector<uint8_t> kXmpApp1 = Bytes(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33));

// Stands in for the loader object: records what the record hands over.
class FakeOwner : public TIOParamsOwner {
  public:
    void SetResolutionX(int32_t dpi) override { resolutionX.push_back(dpi); }
    void SetResolutionY(int32_t dpi) override { resolutionY.push_back(dpi); }
    // An empty optional means no platform size, and the record then keeps Width and Height at 0.
    std::optional<std::pair<int32_t, int32_t>> PlatformBitmapSize() const override {
        return platformSize;
    }

    // Every call is appended, so tests can check both how many pushes happened and which values
    // they carried.
    std::vector<int32_t> resolutionX;
    std::vector<int32_t> resolutionY;
    std::optional<std::pair<int32_t, int32_t>> platformSize;
};

// Fills what a JPEG read leaves behind, and some texts other readers fill.
void FillLikeAJpegRead(TIOParamsVals& p) {
    p.JpegMarkerList.AddMarker(kMarkerAPP0, Bytes("JFXX"));
    p.JpegMarkerList.AddMarker(kMarkerAPP1, kExifApp1);
    p.JpegMarkerList.AddMarker(kMarkerAPP1, kXmpApp1);
    p.JpegMarkerList.AddMarker(kMarkerAPP13, Bytes("Photoshop 3.0"));
    p.JpegMarkerList.AddMarker(kMarkerCOM, Bytes("comment"));
    p.IptcInfo.AddStringItem(2, 120, "caption");
    // Marks the IPTC list as unmodified, as it would be straight after parsing a file's block.
    p.IptcInfo.SetChanged(false);
    p.HasExif = true;
    p.ExifMake = "Maker";
    p.ExifExposureTime = 1.0 / 60;
    p.ExifExposureMode = 0;
    p.ExifGPSVersionID = "2.2.0.0";
    p.ExifXPTitle = u"title";
    p.MakerNotes.Add(TIETagEntry{1, 3, 1, {1, 0}});
    // SetOrientation and SetExifXResolution write the EXIF field and also the TIFF orientation or
    // the DPI. ClearExif must leave those other copies behind.
    p.SetOrientation(6);
    p.SetExifXResolution(180);
    // Allocates a 4 × 3 thumbnail, so Assign and the resets have one to copy or free.
    ASSERT_TRUE(p.EnsureExifThumbnail().Allocate(4, 3, ie24RGB));
    p.XmpPacket = "<x/>";
    p.SourceColorProfile().LoadFromBuffer(Bytes("profile"));
    p.Annotations().Data = {1, 2};
    p.GifComments = {"gif"};
    p.PngTextKeys = {"k"};
    p.PngTextValues = {"v"};
    p.TiffDocumentName = "doc";
    p.TiffImageDescription = "desc";
    p.TiffPageName = "page";
    p.TgaDescription = "tga";
    p.TgaAuthor = "author";
    p.TgaName = "name";
    p.PxmComments = {"# pxm"};
}

TEST(IOParams, NewRecordHoldsTheDefaults) {
    const TIOParamsVals p;
    EXPECT_EQ(p.FileType, ioNone);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 3);
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.DpiX(), 300);
    EXPECT_EQ(p.DpiY(), 300);
    // The EXIF reset runs last, so the resolution and orientation stored by the earlier
    // setters are gone from the EXIF group.
    EXPECT_EQ(p.ExifXResolution(), 0.0);
    EXPECT_EQ(p.ExifYResolution(), 0.0);
    EXPECT_EQ(p.ExifResolutionUnit, 0);
    EXPECT_EQ(p.ExifOrientation(), 0);
    // TiffOrientation stays 1 while ExifOrientation was reset to 0, so the two differ in a freshly
    // built record.
    EXPECT_EQ(p.TiffOrientation, 1);
    EXPECT_EQ(p.ExifRating, -1);
    EXPECT_EQ(p.ExifSubjectDistanceRange, -1);
    EXPECT_EQ(p.ExifDigitalZoomRatio, -1.0);
    EXPECT_EQ(p.ExifFlash, 0);
    EXPECT_FALSE(p.HasExif);
    EXPECT_EQ(p.ExifThumbnail(), nullptr);

    EXPECT_EQ(p.JpegQuality, 80);
    EXPECT_EQ(p.JpegColorSpace, jcYCbCr);
    EXPECT_EQ(p.JpegChromaSubsampling, jss420);
    EXPECT_EQ(p.JpegScale, jsFull);
    EXPECT_EQ(p.JpegDctMethod, jdmISlow);
    EXPECT_EQ(p.JpegScaleUsed, 1);
    EXPECT_EQ(p.JpegMarkerList.Count(), 0);
    EXPECT_FALSE(p.IptcInfo.Changed());

    EXPECT_EQ(p.GifVersion, "GIF89a");
    EXPECT_EQ(p.GifDisposal, 2);
    EXPECT_EQ(p.GifLzwDecoder, DefaultGifLzwDecoder);
    EXPECT_EQ(p.TiffLzwDecoder, DefaultTiffLzwDecoder);
    EXPECT_EQ(p.TiffSubIfdIndex, -1);
    EXPECT_EQ(p.TiffTileIndex, -1);
    EXPECT_EQ(p.TiffPageNumber, -1);
    EXPECT_EQ(p.TiffPhotometric, 2);
    EXPECT_TRUE(p.TiffLittleEndian);
    EXPECT_EQ(p.TiffJpegQuality, 80);
    EXPECT_EQ(p.BmpHeaderKind, 1);
    EXPECT_EQ(p.PngCompression, 5);
    EXPECT_EQ(p.PcxVersion, 5);
    EXPECT_TRUE(p.TgaCompressed);
    EXPECT_EQ(p.TgaGamma, 2.2);
    // The TGA date defaults to the day the record is built.
    EXPECT_EQ(p.TgaDate, TIEDateTime::Today());
    // Only the first icon size slot has a default, 64 × 64 with bit count 8; the other slots are
    // zero.
    EXPECT_EQ(p.IconSizes[0], (TIEIconSize{64, 64}));
    EXPECT_EQ(p.IconSizes[1], (TIEIconSize{0, 0}));
    EXPECT_EQ(p.IconBitCounts[0], 8);
    EXPECT_EQ(p.IconBackground, (TRGB{255, 255, 255}));
    EXPECT_EQ(p.PngBackground, (TRGB{0, 0, 0}));
    EXPECT_TRUE(p.PsdReplaceViewLayers);
    EXPECT_FALSE(p.HasSourceColorProfile());
    EXPECT_FALSE(p.HasTargetColorProfile());
}

TEST(IOParams, SetDefaultsUndoesEverythingAndTellsTheOwner) {
    FakeOwner owner;
    owner.platformSize = std::make_pair(640, 480);
    // The owner's platform size of 640 × 480 becomes Width and Height at construction.
    TIOParamsVals p(&owner);
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.Height, 480);

    FillLikeAJpegRead(p);
    p.JpegQuality = 50;
    p.SetPalette(std::vector<TRGB>(4, TRGB{1, 2, 3}));
    p.SetImageIndex(3);
    p.SetDpiY(72);
    // Calling TargetColorProfile creates the target profile, so SetDefaults has one to drop.
    p.TargetColorProfile();
    // Clearing the log and the platform size means SetDefaults must cause exactly one
    // SetResolutionX(300) call and fall back to Width 0.
    owner.resolutionX.clear();
    owner.platformSize.reset();

    p.SetDefaults();

    EXPECT_EQ(p.JpegQuality, 80);
    EXPECT_EQ(p.PaletteCount(), 0);
    EXPECT_EQ(p.ImageIndex(), 0);
    // SetImageIndex also wrote GifImageIndex, and the reset clears that copy too.
    EXPECT_EQ(p.GifImageIndex, 0);
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.DpiY(), 300);
    EXPECT_EQ(p.ExifYResolution(), 0.0);
    EXPECT_EQ(p.TiffOrientation, 1);
    EXPECT_EQ(p.ExifOrientation(), 0);
    EXPECT_EQ(p.JpegMarkerList.Count(), 0);
    EXPECT_EQ(p.IptcInfo.Count(), 0);
    // Compares the whole EXIF base part of the record against a default-built one.
    EXPECT_EQ(static_cast<const TIEExifFields&>(p), TIEExifFields{});
    EXPECT_EQ(p.ExifThumbnail(), nullptr);
    EXPECT_FALSE(p.HasSourceColorProfile());
    EXPECT_FALSE(p.HasTargetColorProfile());
    EXPECT_FALSE(p.HasAnnotations());
    EXPECT_TRUE(p.PxmComments.empty());
    EXPECT_EQ(owner.resolutionX, std::vector<int32_t>{300});
}

TEST(IOParams, ClearMetadataDropsTheMetadataOfThePreviousLoadOnly) {
    // A JPEG read, then the reset a PNG read starts with.
    TIOParamsVals p;
    FillLikeAJpegRead(p);
    p.JpegQuality = 50;
    p.JpegProgressive = true;
    p.SetPalette(std::vector<TRGB>(2, TRGB{9, 9, 9}));
    p.Width = 120;
    p.StoredWidth = 240;
    p.SetDpiX(96);
    p.FileType = ioJPEG;
    p.FileName = "/pictures/a.jpg";
    p.SetImageIndex(1);
    p.TargetColorProfile();

    p.ClearMetadata();

    EXPECT_EQ(p.JpegMarkerList.Count(), 0);
    EXPECT_EQ(p.IptcInfo.Count(), 0);
    // Clearing counts as an edit, so the IPTC list reports a change and a writer rebuilds the
    // block instead of reusing the old one.
    EXPECT_TRUE(p.IptcInfo.Changed());
    EXPECT_FALSE(p.HasExif);
    EXPECT_EQ(p.ExifMake, "");
    EXPECT_EQ(p.ExifThumbnail(), nullptr);
    EXPECT_TRUE(p.MakerNotes.IsEmpty());
    EXPECT_EQ(p.XmpPacket, "");
    EXPECT_FALSE(p.HasSourceColorProfile());
    EXPECT_FALSE(p.HasAnnotations());
    // Lists and texts filled by every format's reader are cleared, not only the JPEG ones.
    for (const auto* list : {&p.GifComments, &p.PngTextKeys, &p.PngTextValues, &p.PxmComments}) {
        EXPECT_TRUE(list->empty());
    }
    for (const auto* text : {&p.TiffDocumentName, &p.TiffImageDescription, &p.TiffPageName,
                             &p.TgaDescription, &p.TgaAuthor, &p.TgaName}) {
        EXPECT_EQ(*text, "");
    }

    // Encoder settings, size, resolution, file identity and palette stay.
    EXPECT_EQ(p.JpegQuality, 50);
    EXPECT_TRUE(p.JpegProgressive);
    EXPECT_EQ(p.PaletteCount(), 2);
    EXPECT_EQ(p.Width, 120);
    EXPECT_EQ(p.StoredWidth, 240);
    EXPECT_EQ(p.DpiX(), 96);
    EXPECT_EQ(p.FileType, ioJPEG);
    EXPECT_EQ(p.FileName, "/pictures/a.jpg");
    EXPECT_EQ(p.ImageIndex(), 1);
    // Unlike the source profile, the target profile survives ClearMetadata.
    EXPECT_TRUE(p.HasTargetColorProfile());
}

TEST(IOParams, ClearExifResetsExactlyTheExifGroup) {
    TIOParamsVals p;
    FillLikeAJpegRead(p);
    // The marker list now holds six entries: APP0, EXIF APP1, XMP APP1, APP13, COM, and this
    // second EXIF APP1 at index 5.
    p.JpegMarkerList.AddMarker(kMarkerAPP1, kExifApp1);  // a second EXIF block
    p.JpegQuality = 61;

    p.ClearExif();

    EXPECT_EQ(static_cast<const TIEExifFields&>(p), TIEExifFields{});
    EXPECT_EQ(p.ExifOrientation(), 0);
    EXPECT_EQ(p.ExifXResolution(), 0.0);
    EXPECT_EQ(p.ExifThumbnail(), nullptr);
    // Only the first EXIF APP1 goes; XMP, the other markers and the second EXIF block stay.
    ASSERT_EQ(p.JpegMarkerList.Count(), 5);
    // Removing index 1 shifts the rest down: XMP moves to index 1 and the second EXIF block to
    // index 4.
    EXPECT_EQ(p.JpegMarkerList.MarkerCode(1), kMarkerAPP1);
    EXPECT_EQ(p.JpegMarkerList.MarkerLength(1), kXmpApp1.size());
    EXPECT_TRUE(IsExifBlock(p.JpegMarkerList.MarkerData(4)));

    // What is not EXIF is untouched, including the fields the EXIF setters also wrote.
    EXPECT_EQ(p.TiffOrientation, 6);
    EXPECT_EQ(p.DpiX(), 180);
    EXPECT_EQ(p.JpegQuality, 61);
    EXPECT_EQ(p.IptcInfo.Count(), 1);
    EXPECT_EQ(p.XmpPacket, "<x/>");
    EXPECT_TRUE(p.HasSourceColorProfile());
    EXPECT_EQ(p.TgaName, "name");
}

TEST(IOParams, ResolutionSettersFeedTheExifFieldsAndTheOwner) {
    FakeOwner owner;
    TIOParamsVals p(&owner);
    // Construction may already have pushed resolutions to the owner, so the logs are cleared to
    // see only what the following setters send.
    owner.resolutionX.clear();
    owner.resolutionY.clear();

    p.SetDpiX(72);
    EXPECT_EQ(p.DpiX(), 72);
    EXPECT_EQ(p.ExifXResolution(), 72.0);
    EXPECT_EQ(owner.resolutionX, std::vector<int32_t>{72});

    // 95.9 is truncated to 95 for the DPI and for the owner, while the EXIF field keeps 95.9.
    p.SetExifYResolution(95.9);
    EXPECT_EQ(p.DpiY(), 95);
    EXPECT_EQ(p.ExifYResolution(), 95.9);
    EXPECT_EQ(owner.resolutionY, std::vector<int32_t>{95});

    // Values from files may be anything a rational gives.
    const struct {
        double value;
        int32_t dpi;
    } cases[] = {
        {-3.7, -3},
        {0.99, 0},
        {2147483647.5, std::numeric_limits<int32_t>::max()},
        {1e300, std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::nan(""), 0},
    };
    // Conversion truncates toward zero (-3.7 to -3, 0.99 to 0), clamps anything outside the int32
    // range, infinities included, to its limits, and turns NaN into 0. The owner receives the same
    // converted value.
    for (const auto& c : cases) {
        p.SetExifXResolution(c.value);
        EXPECT_EQ(p.DpiX(), c.dpi) << c.value;
        EXPECT_EQ(owner.resolutionX.back(), c.dpi) << c.value;
    }
}

// One call sets the shared value together with each format's own copy of it, so no per-format
// field is left stale.
TEST(IOParams, SharedSettersReachEveryFormatCopy) {
    TIOParamsVals p;
    p.SetImageIndex(2);
    EXPECT_EQ(p.ImageIndex(), 2);
    EXPECT_EQ(p.TiffIfdIndex, 2);
    EXPECT_EQ(p.GifImageIndex, 2);
    EXPECT_EQ(p.DcxImageIndex, 2);
    EXPECT_EQ(p.IconIndex, 2);
    EXPECT_EQ(p.CursorIndex, 2);

    p.SetImageCount(7);
    EXPECT_EQ(p.ImageCount(), 7);
    EXPECT_EQ(p.TiffIfdCount, 7);
    EXPECT_EQ(p.GifImageCount, 7);

    p.SetThumbnailOnly(true);
    EXPECT_TRUE(p.ThumbnailOnly());
    EXPECT_TRUE(p.JpegExifThumbnailOnly);

    p.SetApplyOrientation(true);
    EXPECT_TRUE(p.ApplyOrientation());
    EXPECT_TRUE(p.TiffApplyOrientation);
    EXPECT_TRUE(p.JpegApplyOrientation);

    p.SetOrientation(8);
    EXPECT_EQ(p.TiffOrientation, 8);
    EXPECT_EQ(p.ExifOrientation(), 8);
}

TEST(IOParams, AssignCopiesOwnedBlocksIndependently) {
    FakeOwner sourceOwner;
    FakeOwner targetOwner;
    TIOParamsVals source(&sourceOwner);
    TIOParamsVals target(&targetOwner);
    // Clearing the log leaves only the pushes that Assign itself causes.
    targetOwner.resolutionX.clear();

    std::vector<TRGB> palette(16);
    for (int i = 0; i < 16; ++i) palette[i] = TRGB{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
    source.SetPalette(palette);
    FillLikeAJpegRead(source);
    // 72.5 becomes 72 on the DPI side while the EXIF field keeps 72.5.
    source.SetExifXResolution(72.5);
    source.JpegQuality = 33;
    source.SetImageIndex(4);
    // The target holds a fallback profile that the source lacks, to show that Assign frees it.
    target.FallbackColorProfile().LoadFromBuffer(Bytes("fallback"));

    target.Assign(source);

    ASSERT_EQ(target.PaletteCount(), 16);
    // 16 entries of 3 bytes each.
    EXPECT_EQ(target.Palette.size() * sizeof(TRGB), 48u);
    // The palette lives in a separate buffer rather than one shared with the source.
    EXPECT_NE(target.Palette.data(), source.Palette.data());
    EXPECT_EQ(target.Palette, palette);
    EXPECT_EQ(target.JpegQuality, 33);
    EXPECT_EQ(target.ImageIndex(), 4);
    EXPECT_EQ(target.TiffOrientation, 6);
    EXPECT_EQ(target.ExifOrientation(), 6);
    EXPECT_EQ(target.DpiX(), 72);
    EXPECT_EQ(target.ExifXResolution(), 72.5);
    EXPECT_EQ(static_cast<const TIEExifFields&>(target), static_cast<const TIEExifFields&>(source));
    // Assign keeps the target's own owner and sends it the copied DPI, 72, as the only push.
    EXPECT_EQ(target.OwnerIO(), &targetOwner);
    EXPECT_EQ(targetOwner.resolutionX, std::vector<int32_t>{72});

    // Profiles follow the source: present ones copied, absent ones freed.
    ASSERT_TRUE(target.HasSourceColorProfile());
    EXPECT_EQ(target.SourceColorProfile().Raw(), Bytes("profile"));
    EXPECT_FALSE(target.HasFallbackColorProfile());
    ASSERT_TRUE(target.HasAnnotations());

    ASSERT_NE(target.ExifThumbnail(), nullptr);
    EXPECT_NE(target.ExifThumbnail(), source.ExifThumbnail());
    EXPECT_EQ(target.ExifThumbnail()->Width(), 4);
    EXPECT_EQ(target.ExifThumbnail()->Height(), 3);

    // Changing the source afterwards leaves the copy alone.
    source.Palette[0] = TRGB{200, 200, 200};
    source.JpegMarkerList.SetMarker(4, kMarkerCOM, Bytes("changed"));
    source.IptcInfo.SetData(0, Bytes("changed"));
    source.GifComments[0] = "changed";
    source.SourceColorProfile().LoadFromBuffer(Bytes("changed"));
    source.Annotations().Data[0] = 99;
    source.MakerNotes.Clear();
    source.FreeExifThumbnail();

    EXPECT_EQ(target.Palette[0], palette[0]);
    const auto comment = target.JpegMarkerList.MarkerData(4);
    EXPECT_EQ(std::string(comment.begin(), comment.end()), "comment");
    EXPECT_EQ(target.IptcInfo.StringItem(0), "caption");
    EXPECT_EQ(target.GifComments[0], "gif");
    EXPECT_EQ(target.SourceColorProfile().Raw(), Bytes("profile"));
    EXPECT_EQ(target.Annotations().Data[0], 1);
    EXPECT_EQ(target.MakerNotes.Count(), 1);
    EXPECT_NE(target.ExifThumbnail(), nullptr);
}

TEST(IOParams, AssignFromARecordWithoutThumbnailDropsTheOldOne) {
    TIOParamsVals source;
    TIOParamsVals target;
    ASSERT_TRUE(target.EnsureExifThumbnail().Allocate(2, 2, ie24RGB));
    // The source has no thumbnail, so Assign must free the target's 2 × 2 one instead of keeping
    // it.
    target.Assign(source);
    EXPECT_EQ(target.ExifThumbnail(), nullptr);
}

TEST(IOParams, TargetProfileStartsAsSRGB) {
    TIOParamsVals p;
    const std::vector<uint8_t>& raw = p.TargetColorProfile().Raw();
    ASSERT_GT(raw.size(), 128u);
    // An ICC profile: its size at offset 0 (big-endian) and the signature "acsp" at 36.
    const uint32_t size =
        uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3];
    EXPECT_EQ(size, raw.size());
    EXPECT_EQ(std::string(raw.begin() + 36, raw.begin() + 40), "acsp");
    // Bytes 16 to 19 hold the colour space, RGB followed by a space.
    EXPECT_EQ(std::string(raw.begin() + 16, raw.begin() + 20), "RGB ");
    EXPECT_TRUE(p.SourceColorProfile().IsEmpty());  // created empty on first use
}

}  // namespace
}  // namespace velkaro
