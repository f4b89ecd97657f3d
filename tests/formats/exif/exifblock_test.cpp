#include "formats/exif/exifblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "formats/exif/ifdbuilder.h"
#include "formats/exiftags.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/tiffbuilder.h"
#include "formats/toolkit/endian.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

using testing::TTiffBuilder;
using testing::TTiffPage;

std::vector<uint8_t> EncodeJpeg(int width, int height) {
    TIEBitmap picture(width, height, ie24RGB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.ScanRow(y)[3 * x + 2] = static_cast<uint8_t>(x * 8);
    }
    TIOParamsVals settings;
    TMemoryStream stream;
    TProgressRec progress;
    WriteJpeg(stream, picture, settings, progress);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

struct TCameraLayout {
    const char* name;
    bool bigEndian;
    bool gps;
    bool bareMakerNote;             // a bare directory; otherwise a maker note led by a text header
    bool thumbnailSizeTags = true;  // cameras mostly leave them out of IFD1
};

// A camera-like block: IFD0 with the EXIF (and GPS) directory, a maker note, and an
// old-style JPEG thumbnail of 32 × 24 as IFD1.
std::vector<uint8_t> CameraBlock(const TCameraLayout& layout) {
    TTiffBuilder builder(layout.bigEndian);
    TTiffPage ifd0;
    ifd0.Ascii(271, "Maker").Ascii(272, "Model 7").Short(274, {6});
    ifd0.Rational(282, 180, 1).Rational(283, 180, 1).Short(296, {2});
    ifd0.Ascii(306, "2024:05:06 07:08:09");
    TTiffPage exif;
    exif.Rational(33434, 1, 60).Rational(33437, 28, 10).Short(34855, {200});
    exif.Bytes(36864, 7, {'0', '2', '3', '1'}).Ascii(36867, "2024:05:06 07:08:09");
    exif.Long(40962, {4000}).Long(40963, {3000});
    // Maker note: one SHORT (in the entry) and one 6-byte ASCII value, in the block's order.
    const auto put16 = [&](std::vector<uint8_t>& v, uint16_t x) {
        if (layout.bigEndian) {
            v.insert(v.end(), {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)});
        } else {
            v.insert(v.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8)});
        }
    };
    const auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        if (layout.bigEndian) {
            put16(v, static_cast<uint16_t>(x >> 16));
            put16(v, static_cast<uint16_t>(x));
        } else {
            put16(v, static_cast<uint16_t>(x));
            put16(v, static_cast<uint16_t>(x >> 16));
        }
    };
    std::vector<uint8_t> note;
    if (!layout.bareMakerNote) note = {'M', 'a', 'k', 'e', 'r', 0, 0, 0};
    put16(note, 2);
    put16(note, 1);
    put16(note, 3);
    put32(note, 1);
    put16(note, 7);
    put16(note, 0);
    put16(note, 2);
    put16(note, 2);
    put32(note, 6);
    put32(note, 0);  // value offset, filled in below once the note's place is known
    note.insert(note.end(), {'l', 'e', 'n', 's', '!', 0});
    exif.Bytes(37500, 7, note);
    TTiffPage gps;
    gps.Bytes(0, 1, {2, 3, 0, 0}).Ascii(1, "N").Ascii(3, "W");
    gps.tags[2] = {5, {48, 1, 51, 1, 2412, 100}, {}};
    gps.tags[4] = {5, {2, 1, 17, 1, 4020, 100}, {}};
    const std::vector<uint8_t> jpeg = EncodeJpeg(32, 24);
    TTiffPage thumbnail;
    if (layout.thumbnailSizeTags) thumbnail.Long(256, {32}).Long(257, {24});
    thumbnail.Short(259, {6}).Short(262, {6});
    thumbnail.strips.push_back(jpeg);
    thumbnail.byteCounts = false;
    thumbnail.Long(513, {0}).Long(514, {static_cast<uint32_t>(jpeg.size())});  // offset below

    builder.pages = {ifd0, thumbnail, exif};
    if (layout.gps) builder.pages.push_back(gps);
    builder.nextOffsetOverride[1] = 0;
    // Two passes: the directories' offsets are known after the first.
    for (int pass = 0; pass < 2; ++pass) {
        builder.Build();
        builder.pages[0].Long(34665, {builder.directoryOffsets[2]});
        if (layout.gps) builder.pages[0].Long(34853, {builder.directoryOffsets[3]});
    }
    std::vector<uint8_t> tiff = builder.Build();
    // The thumbnail page points at the JPEG through JPEGInterchangeFormat as well.
    const auto jpegAt = std::search(tiff.begin(), tiff.end(), jpeg.begin(), jpeg.end());
    builder.pages[1].Long(513, {static_cast<uint32_t>(jpegAt - tiff.begin())});
    tiff = builder.Build();
    // Patch the maker note's value offset: it lies 12 bytes after its entry count.
    const std::vector<uint8_t> marker = {'l', 'e', 'n', 's', '!'};
    const auto value = std::search(tiff.begin(), tiff.end(), marker.begin(), marker.end());
    const auto noteStart = value - static_cast<std::ptrdiff_t>(note.size() - 6);
    const size_t entriesAt =
        static_cast<size_t>(noteStart - tiff.begin()) + (layout.bareMakerNote ? 2 : 10);
    std::vector<uint8_t> offset;
    put32(offset, static_cast<uint32_t>(value - tiff.begin()));
    std::copy(offset.begin(), offset.end(),
              tiff.begin() + static_cast<std::ptrdiff_t>(entriesAt + 12 + 8));

    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// Tags of the tables whose fields differ between two records (readable failure messages).
std::string DifferingTags(const TIEExifFields& a, const TIEExifFields& b) {
    std::string tags;
    for (const auto table : {ExifIfd0Tags(), ExifSubIfdTags(), ExifGpsTags()}) {
        for (const TExifTag& item : table) {
            const bool same = std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                        return true;
                    } else {
                        return a.*member == b.*member;
                    }
                },
                item.field);
            if (!same) tags += std::to_string(item.tag) + " ";
        }
    }
    if (!(a.MakerNotes == b.MakerNotes)) tags += "maker note ";
    if (a.ExifUserComment != b.ExifUserComment) tags += "user comment ";
    return tags;
}

class CameraLayouts : public ::testing::TestWithParam<TCameraLayout> {};

TEST_P(CameraLayouts, FieldsSurviveParseBuildAndParse) {
    const TCameraLayout& layout = GetParam();
    TIOParamsVals read;
    ASSERT_TRUE(ParseExifBlock(CameraBlock(layout), read));
    EXPECT_TRUE(read.HasExif);
    EXPECT_EQ(read.ExifMake, "Maker");
    EXPECT_EQ(read.ExifModel, "Model 7");
    EXPECT_EQ(read.ExifOrientation(), 6);
    EXPECT_EQ(read.TiffOrientation, 6);
    EXPECT_EQ(read.DpiX(), 180);
    EXPECT_DOUBLE_EQ(read.ExifExposureTime, 1.0 / 60);
    EXPECT_DOUBLE_EQ(read.ExifFNumber, 2.8);
    EXPECT_EQ(read.ExifISOSpeedRatings[0], 200);
    EXPECT_EQ(read.ExifExifVersion, "0231");
    EXPECT_EQ(read.ExifPixelXDimension, 4000);
    EXPECT_EQ(read.ExifExposureMode, 0);  // absent from a block that was read
    EXPECT_EQ(read.ExifRating, -1);
    EXPECT_EQ(read.ExifGPSVersionID, layout.gps ? "2.3.0.0" : "");
    if (layout.gps) {
        EXPECT_EQ(read.ExifGPSLatitudeRef, "N");
        EXPECT_DOUBLE_EQ(read.ExifGPSLongitude[2], 40.2);
    }
    ASSERT_EQ(read.MakerNotes.Count(), layout.bareMakerNote ? 2 : 0);
    if (layout.bareMakerNote) {
        EXPECT_EQ(read.MakerNotes.Entry(1).Value,
                  (std::vector<uint8_t>{'l', 'e', 'n', 's', '!', 0}));
    }
    // The thumbnail as stored: the picture is not turned, so neither is it.
    ASSERT_NE(read.ExifThumbnail(), nullptr);
    EXPECT_EQ(read.ExifThumbnail()->Width(), 32);
    EXPECT_EQ(read.ExifThumbnail()->Height(), 24);

    const std::vector<uint8_t> built = BuildExifBlock(read);
    const std::vector<uint8_t> header = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    ASSERT_GT(built.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), built.begin()));
    EXPECT_EQ(GetLE32(&built[10]) % 2, 0u);  // IFD0 at an even offset

    TIOParamsVals again;
    ASSERT_TRUE(ParseExifBlock(built, again));
    // Rationals keep six decimals: 1/60 comes back as 16,667/1,000,000.
    EXPECT_NEAR(again.ExifExposureTime, read.ExifExposureTime, 1e-6);
    again.ExifExposureTime = read.ExifExposureTime;
    EXPECT_EQ(DifferingTags(again, read), "");
    EXPECT_EQ(again.ExifOrientation(), 6);
    EXPECT_EQ(again.DpiX(), 180);
    ASSERT_NE(again.ExifThumbnail(), nullptr);
    EXPECT_EQ(again.ExifThumbnail()->Width(), 32);
    EXPECT_EQ(again.ExifThumbnail()->Height(), 24);
}

INSTANTIATE_TEST_SUITE_P(
    Exif, CameraLayouts,
    ::testing::Values(TCameraLayout{"LittleEndianWithGps", false, true, true},
                      TCameraLayout{"BigEndianWithoutGps", true, false, true},
                      TCameraLayout{"BigEndianWithGps", true, true, false},
                      TCameraLayout{"LittleEndianTextMakerNote", false, false, false},
                      TCameraLayout{"ThumbnailWithoutSizeTags", true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries of a little-endian directory at `offset` of the built TIFF (after "Exif\0\0").
struct TBuiltEntry {
    uint16_t type;
    uint32_t count;
    uint32_t field;
};
std::map<uint16_t, TBuiltEntry> Directory(const std::vector<uint8_t>& block, uint32_t offset) {
    const uint8_t* tiff = block.data() + 6;
    std::map<uint16_t, TBuiltEntry> entries;
    const uint16_t count = GetLE16(tiff + offset);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = tiff + offset + 2 + 12 * i;
        entries[GetLE16(e)] = {GetLE16(e + 2), GetLE32(e + 4), GetLE32(e + 8)};
    }
    return entries;
}

TEST(ExifBuild, WritesTheOutputResolutionAndTheAlwaysTags) {
    TIOParamsVals params;
    params.HasExif = true;
    params.SetOrientation(1);
    params.SetDpiX(72);
    params.SetDpiY(96);
    params.ExifMake = "Cam";  // short: stands in the entry
    const std::vector<uint8_t> block = BuildExifBlock(params);
    const auto ifd0 = Directory(block, GetLE32(&block[10]));
    const auto rational = [&](uint32_t at) {
        return std::pair(GetLE32(&block[6 + at]), GetLE32(&block[6 + at + 4]));
    };
    EXPECT_EQ(rational(ifd0.at(282).field), std::pair(72u, 1u));
    EXPECT_EQ(rational(ifd0.at(283).field), std::pair(96u, 1u));
    EXPECT_EQ(ifd0.at(296).field, 2u);
    EXPECT_EQ(ifd0.at(271).count, 3u);
    EXPECT_EQ(ifd0.at(271).field, 0x6D6143u);  // "Cam" in the field, no zero counted
    EXPECT_EQ(ifd0.count(18246), 0u);          // no rating
    EXPECT_EQ(ifd0.count(34853), 0u);          // no GPS directory
    const auto exif = Directory(block, ifd0.at(34665).field);
    EXPECT_EQ(exif.count(41986), 0u);  // cleared: -1 is not written
    params.ExifExposureMode = 0;       // as read from a block without the tag
    const std::vector<uint8_t> again = BuildExifBlock(params);
    const auto exifAgain = Directory(again, Directory(again, GetLE32(&again[10])).at(34665).field);
    ASSERT_EQ(exifAgain.count(41986), 1u);
    EXPECT_EQ(exifAgain.at(41986).field, 0u);
}

// Tags the camera did not write stay out of the copy instead of coming back as zeros (an
// exposure bias of 0 EV, "above sea level", a second ISO value of 0).
TEST(ExifBuild, TagsTheSourceLackedStayOut) {
    TIOParamsVals params;
    ASSERT_TRUE(ParseExifBlock(CameraBlock({"LittleEndianWithGps", false, true, true}), params));
    const std::vector<uint8_t> block = BuildExifBlock(params);
    const auto ifd0 = Directory(block, GetLE32(&block[10]));
    const auto exif = Directory(block, ifd0.at(34665).field);
    const auto gps = Directory(block, ifd0.at(34853).field);
    for (const uint16_t kept : {33434, 33437, 34855, 36867})
        EXPECT_EQ(exif.count(kept), 1u) << kept;
    for (const uint16_t absent : {34850, 37380, 37383, 41987})
        EXPECT_EQ(exif.count(absent), 0u) << absent;
    EXPECT_EQ(exif.at(34855).count, 1u);
    for (const uint16_t kept : {0, 1, 2, 3, 4}) EXPECT_EQ(gps.count(kept), 1u) << kept;
    for (const uint16_t absent : {5, 6, 7}) EXPECT_EQ(gps.count(absent), 0u) << absent;
}

TEST(ExifBuild, RationalsKeepSixDecimalsWhileTheyFit) {
    struct TCase {
        double value;
        uint32_t numerator, denominator;
    };
    const TCase cases[] = {
        {1.0 / 60, 16'667, 1'000'000},
        {2.8, 2'800'000, 1'000'000},
        {3000, 300'000'000, 100'000},
        {0.5, 500'000, 1'000'000},
        {0.0000025, 2, 1'000'000},  // 2.5 rounds half to even
        {-0.7, static_cast<uint32_t>(-700'000), 1'000'000},
        {1e12, 2'147'483'647, 1},
        {NAN, 0, 1'000'000},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ExifRational(c.value), (std::array<uint32_t, 2>{c.numerator, c.denominator}))
            << c.value;
    }
}

TEST(ExifParse, DamagedBlocksKeepWhatCouldBeRead) {
    const std::vector<uint8_t> camera = CameraBlock({"", false, true, true});
    // Not EXIF at all, and a block cut short at every length: never a crash, "Exif" always
    // recognised, no thumbnail from a block that lost it.
    TIOParamsVals none;
    EXPECT_FALSE(ParseExifBlock(std::vector<uint8_t>{'E', 'x', 'i', 'x', 0, 0}, none));
    EXPECT_FALSE(none.HasExif);
    for (size_t length = 4; length < camera.size(); length += 7) {
        TIOParamsVals params;
        const std::vector<uint8_t> cut(camera.begin(),
                                       camera.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_TRUE(ParseExifBlock(cut, params)) << length;
        EXPECT_TRUE(params.HasExif);
    }
    // IFD0 whose next offset points back at itself: the chain ends.
    std::vector<uint8_t> looped = camera;
    const uint32_t ifd0 = GetLE32(&looped[10]);
    const uint16_t count = GetLE16(&looped[6 + ifd0]);
    const size_t next = 6 + ifd0 + 2 + 12 * size_t{count};
    for (int i = 0; i < 4; ++i)
        looped[next + static_cast<size_t>(i)] = static_cast<uint8_t>(ifd0 >> (8 * i));
    TIOParamsVals params;
    EXPECT_TRUE(ParseExifBlock(looped, params));
    EXPECT_EQ(params.ExifMake, "Maker");
    EXPECT_TRUE(params.ExifThumbnail() == nullptr || params.ExifThumbnail()->IsEmpty());

    // A deflate thumbnail whose data are no deflate stream: the fields stay, the thumbnail
    // goes, and nothing escapes to the reader of the picture that carries the block.
    TTiffBuilder builder;
    TTiffPage names;
    names.Ascii(271, "Maker");
    builder.pages = {names, TTiffPage::Picture(8, 8, 1, 8, 8, 1, {0xFF, 0xFF, 0xFF, 0xFF})};
    std::vector<uint8_t> deflated = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> tiff = builder.Build();
    deflated.insert(deflated.end(), tiff.begin(), tiff.end());
    TIOParamsVals damaged;
    EXPECT_TRUE(ParseExifBlock(deflated, damaged));
    EXPECT_EQ(damaged.ExifMake, "Maker");
    EXPECT_TRUE(damaged.ExifThumbnail() == nullptr || damaged.ExifThumbnail()->IsEmpty());
}

}  // namespace
}  // namespace velkaro
