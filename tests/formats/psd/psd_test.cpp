/*
 * Checks ReadPsd directly, without the conversion around it. TPsdRun wraps a byte vector in a
 * memory stream and points the progress record's Aborting at its own flag. It then passes its
 * bitmap, parameter record and options to ReadPsd, and the tests inspect rows, record fields and
 * options.alphaMask afterwards. Documents are assembled by PsdBytes from a TPsdSpec plus an image
 * section from RawImage or RunLengthImage, with LayerSection and ResourceBlock supplying the layer
 * and resource sections. The groups cover colour modes and depths, the sources of transparency,
 * single-layer alpha, image resources, the embedded thumbnail, run-length rows, refused headers,
 * header-only reads and a buffer wrapped around a platform bitmap.
 */
#include "formats/psd/psd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/jpegfixtures.h"
#include "support/psd_files.h"

namespace velkaro {
namespace {

using testing::LiteralRow;
using testing::PsdBytes;
using testing::RawImage;
using testing::ResourceBlock;
using testing::RunLengthImage;
using testing::TPsdSpec;

// Runs ReadPsd on a byte vector and keeps everything the reader writes, so each test can inspect
// it afterwards.
struct TPsdRun {
    TIEBitmap bitmap;
    TIOParamsVals params;
    // ReadPsd signals a refusal by setting this flag through progress.Aborting.
    bool aborting = false;
    // Works both ways: nativePixelFormat, ignoreAlpha and headerOnly go in, and alphaMask comes
    // back out.
    TPsdReadOptions options;

    // A new stream and progress record are built on every call, and Aborting points at the member
    // flag, which outlives them.
    TPsdRun& Read(const std::vector<uint8_t>& bytes) {
        TMemoryStream stream = testing::StreamOf(bytes);
        TProgressRec progress;
        progress.Aborting = &aborting;
        ReadPsd(stream, bitmap, params, progress, options);
        return *this;
    }

    // Returns an empty vector when ScanRow gives null, so a comparison against an unallocated
    // bitmap fails instead of reading through a null pointer.
    std::vector<uint8_t> Row(int y, size_t bytes) {
        const uint8_t* row = bitmap.ScanRow(y);
        return row ? std::vector<uint8_t>(row, row + bytes) : std::vector<uint8_t>();
    }
};

// --- modes and depths --------------------------------------------------------------------------

struct ModeCase {
    const char* name;
    uint16_t mode;
    uint16_t depth;
    std::vector<std::vector<uint8_t>> planes;  // one row of two pixels (ten for bitmap mode)
    // Chooses between conversion to ie24RGB and keeping the buffer in the document's own format.
    bool native;
    TIEPixelFormat format;
    std::vector<uint8_t> row;  // the buffer's first bytes of row 0
};

class PsdMode : public ::testing::TestWithParam<ModeCase> {};

// Each case is one row of pixels; `row` lists the first bytes that buffer row must hold.
TEST_P(PsdMode, DecodesChannelsIntoThePixels) {
    const ModeCase& c = GetParam();
    // Fixed formulas, so that CMYK pictures give exact colours.
    const bool profile = CmykProfileConversion.exchange(false);
    // The channel count comes from the number of planes. Bitmap mode (0) is ten pixels wide
    // because its two bytes pack ten 1-bit pixels; every other mode is two pixels wide.
    TPsdSpec spec{.channels = static_cast<uint16_t>(c.planes.size()),
                  .width = c.mode == 0 ? 10u : 2u,
                  .depth = c.depth,
                  .mode = c.mode};
    // Indexed documents get a planar 768-byte table mapping index i to red i, green 255 − i and
    // blue 7. Indices 3 and 250 therefore become {7, 252, 3} and {7, 5, 250} in the Indexed case,
    // blue first.
    if (c.mode == 2) {
        spec.colourData.assign(768, 0);
        for (int i = 0; i < 256; ++i) {
            spec.colourData[i] = static_cast<uint8_t>(i);              // red
            spec.colourData[256 + i] = static_cast<uint8_t>(255 - i);  // green
            spec.colourData[512 + i] = 7;                              // blue
        }
    }
    TPsdRun run;
    run.options.nativePixelFormat = c.native;
    run.Read(PsdBytes(spec, RawImage(c.planes)));
    CmykProfileConversion = profile;
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.bitmap.PixelFormat(), c.format);
    // RGB planes red 1, 2, green 3, 4 and blue 5, 6 come out blue first as 5, 3, 1, 6, 4, 2.
    // Non-native 16-bit keeps each big-endian sample's high byte; Rgb16Native keeps red, green,
    // blue words in little-endian order. Stored CMYK 0, 255, 0, 255 is full cyan plus yellow,
    // giving green. Lab moves a* and b* down by 128, so 129 → 1 and 0 → 0x80. Bitmap flips 0xA0,
    // 0x40 to 0x5F, 0xBF.
    EXPECT_EQ(run.Row(0, c.row.size()), c.row);
    // None of these documents has a channel beyond its colour channels, so no alpha mask comes
    // back.
    EXPECT_FALSE(run.options.alphaMask);
    // The record keeps the file's depth, channel count and mode whatever buffer format was chosen.
    EXPECT_EQ(run.params.BitsPerSample, c.depth);
    EXPECT_EQ(run.params.SamplesPerPixel, static_cast<int32_t>(c.planes.size()));
    EXPECT_EQ(run.params.PsdColorMode, c.mode);
}

// Native 16-bit words are in the machine's (little-endian) order.
INSTANTIATE_TEST_SUITE_P(
    Psd, PsdMode,
    ::testing::Values(
        ModeCase{"Grey", 1, 8, {{10, 200}}, false, ie24RGB, {10, 10, 10, 200, 200, 200}},
        ModeCase{"GreyNative", 1, 8, {{10, 200}}, true, ie8g, {10, 200}},
        ModeCase{"Duotone", 8, 8, {{10, 200}}, false, ie24RGB, {10, 10, 10, 200, 200, 200}},
        ModeCase{"Rgb", 3, 8, {{1, 2}, {3, 4}, {5, 6}}, false, ie24RGB, {5, 3, 1, 6, 4, 2}},
        ModeCase{"Grey16",
                 1,
                 16,
                 {{0x12, 0x34, 0xAB, 0xCD}},
                 false,
                 ie24RGB,
                 {0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}},
        ModeCase{"Grey16Native",
                 1,
                 16,
                 {{0x12, 0x34, 0xAB, 0xCD}},
                 true,
                 ieGray16,
                 {0x34, 0x12, 0xCD, 0xAB}},
        ModeCase{"Rgb16",
                 3,
                 16,
                 {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                 false,
                 ie24RGB,
                 {9, 5, 1, 11, 7, 3}},
        ModeCase{"Rgb16Native",
                 3,
                 16,
                 {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                 true,
                 ieRGB48,
                 {2, 1, 6, 5, 10, 9, 4, 3, 8, 7, 12, 11}},
        // Stored CMYK values are complements (255 no ink): green, then white.
        ModeCase{"Cmyk",
                 4,
                 8,
                 {{0, 255}, {255, 255}, {0, 255}, {255, 255}},
                 false,
                 ie24RGB,
                 {0, 255, 0, 255, 255, 255}},
        ModeCase{"CmykNative",
                 4,
                 8,
                 {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
                 true,
                 ieCMYK,
                 {1, 3, 5, 7, 2, 4, 6, 8}},
        ModeCase{"Cmyk16Native",
                 4,
                 16,
                 {{1, 0, 2, 0}, {3, 0, 4, 0}, {5, 0, 6, 0}, {7, 0, 8, 0}},
                 true,
                 ieCMYK,
                 {1, 3, 5, 7, 2, 4, 6, 8}},
        // a* and b* are stored around 128.
        ModeCase{"LabNative",
                 9,
                 8,
                 {{200, 50}, {128, 129}, {0, 255}},
                 true,
                 ieCIELab,
                 {200, 0, 0x80, 50, 1, 0x7F}},
        ModeCase{"Lab16Native",
                 9,
                 16,
                 {{200, 9, 50, 9}, {128, 9, 129, 9}, {0, 9, 255, 9}},
                 true,
                 ieCIELab,
                 {200, 0, 0x80, 50, 1, 0x7F}},
        ModeCase{"LabWhite",
                 9,
                 8,
                 {{255, 255}, {128, 128}, {128, 128}},
                 false,
                 ie24RGB,
                 {255, 255, 255, 255, 255, 255}},
        ModeCase{"Indexed", 2, 8, {{3, 250}}, false, ie24RGB, {7, 252, 3, 7, 5, 250}},
        ModeCase{"IndexedNative", 2, 8, {{3, 250}}, true, ie8p, {3, 250}},
        // Ten pixels: the file's 1 is black, the buffer's 1 white.
        ModeCase{"Bitmap", 0, 1, {{0xA0, 0x40}}, false, ie1g, {0x5F, 0xBF}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Psd, IndexedPaletteComesFromTheColourTableOrIsAGreyRamp) {
    for (const bool withTable : {true, false}) {
        SCOPED_TRACE(withTable);
        TPsdSpec spec{.channels = 1, .mode = 2};
        if (withTable) {
            spec.colourData.assign(768, 0);
            spec.colourData[9] = 90, spec.colourData[256 + 9] = 91, spec.colourData[512 + 9] = 92;
        }
        TPsdRun run;
        run.options.nativePixelFormat = true;
        run.Read(PsdBytes(spec, RawImage({{9, 9}})));
        ASSERT_FALSE(run.aborting);
        // With a table, index 9 reads red 90, green 91, blue 92, which TRGB stores blue first as
        // {92, 91, 90}. With no colour data the palette is a grey ramp, so index 9 is 9, 9, 9.
        EXPECT_EQ(run.bitmap.GetPaletteColor(9), withTable ? (TRGB{92, 91, 90}) : (TRGB{9, 9, 9}));
    }
}

// --- transparency ------------------------------------------------------------------------------

TEST(Psd, FirstChannelBeyondTheColoursIsAlphaAndLaterOnesAreIgnored) {
    TPsdRun run;
    // Each row {1, a, b} is a literal of two bytes, since count 1 means 2. Channel 3, after RGB,
    // becomes alpha with values 0 and 77, and channel 4's 9s are dropped.
    run.Read(PsdBytes({.channels = 5},
                      RunLengthImage({{1, 1, 2}, {1, 3, 4}, {1, 5, 6}, {1, 0, 77}, {1, 9, 9}})));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.Row(0, 6), (std::vector<uint8_t>{5, 3, 1, 6, 4, 2}));
    ASSERT_TRUE(run.options.alphaMask);
    EXPECT_EQ(run.options.alphaMask->Pixel(0, 0), 0);
    EXPECT_EQ(run.options.alphaMask->Pixel(1, 0), 77);
}

// The 16-bit alpha words 0x80FF and 0x1200 reduce to their high bytes 0x80 and 0x12.
TEST(Psd, SixteenBitAlphaKeepsTheHighByte) {
    TPsdRun run;
    run.Read(PsdBytes({.channels = 2, .depth = 16, .mode = 1},
                      RawImage({{0, 0, 0, 0}, {0x80, 0xFF, 0x12, 0x00}})));
    ASSERT_TRUE(run.options.alphaMask);
    EXPECT_EQ(run.options.alphaMask->Pixel(0, 0), 0x80);
    EXPECT_EQ(run.options.alphaMask->Pixel(1, 0), 0x12);
}

TEST(Psd, TransparentIndexGivesAlphaZeroAtThatIndexOnly) {
    TPsdSpec spec{.channels = 1, .width = 3, .mode = 2};
    spec.colourData.assign(768, 0);
    // Resource 1047 carries the transparent index as a big-endian 16-bit value, here 5, so only
    // the pixels holding index 5 become transparent.
    spec.resources = ResourceBlock(1047, {0, 5});
    TPsdRun run;
    run.Read(PsdBytes(spec, RawImage({{5, 4, 5}})));
    ASSERT_TRUE(run.options.alphaMask);
    EXPECT_EQ(run.options.alphaMask->Pixel(0, 0), 0);
    EXPECT_EQ(run.options.alphaMask->Pixel(1, 0), 255);
    EXPECT_EQ(run.options.alphaMask->Pixel(2, 0), 0);
}

TEST(Psd, IgnoreAlphaHandsNoMaskBack) {
    TPsdRun run;
    // In an RGB document the fourth channel would be alpha; with ignoreAlpha no mask is returned
    // and the colours still decode.
    run.options.ignoreAlpha = true;
    run.Read(PsdBytes({.channels = 4}, RawImage({{1, 2}, {3, 4}, {5, 6}, {0, 0}})));
    ASSERT_FALSE(run.aborting);
    EXPECT_FALSE(run.options.alphaMask);
    EXPECT_EQ(run.Row(0, 6), (std::vector<uint8_t>{5, 3, 1, 6, 4, 2}));
}

// --- layers ------------------------------------------------------------------------------------

struct TLayerChannel {
    // Channel id: 0 is a colour plane, −1 is transparency and −2 a user mask, as the cases below
    // use them.
    int16_t id;
    // The first two bytes are the compression value: 0 means raw rows follow, 1 means 16-bit row
    // byte counts and then run-length rows.
    std::vector<uint8_t> data;  // compression value and rows
};

// A layer and mask section holding `count` copies of one layer record and its channel data.
std::vector<uint8_t> LayerSection(int top, int left, int bottom, int right,
                                  const std::vector<TLayerChannel>& channels, int16_t count = 1,
                                  const std::vector<uint8_t>& maskData = {}) {
    // All layer records must come before all channel data, so the two are built in separate
    // buffers and joined at the end.
    std::vector<uint8_t> records, data;
    // A negative count is written to the file as it stands, but the number of records written is
    // its magnitude.
    for (int i = 0; i < (count < 0 ? -count : count); ++i) {
        for (int side : {top, left, bottom, right}) testing::PutBE32(records, side);
        testing::PutBE16(records, static_cast<uint16_t>(channels.size()));
        for (const TLayerChannel& c : channels) {
            testing::PutBE16(records, static_cast<uint16_t>(c.id));
            testing::PutBE32(records, static_cast<uint32_t>(c.data.size()));
            testing::Append(data, c.data);
        }
        // The blend-mode signature and key, followed by four single-byte fields.
        testing::Append(records, {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        // The length of `extra` is written before it, so a reader can skip the mask, blending
        // ranges and name in one step.
        std::vector<uint8_t> extra;
        testing::PutBE32(extra, static_cast<uint32_t>(maskData.size()));
        testing::Append(extra, maskData);
        testing::PutBE32(extra, 0);                  // blending ranges
        testing::Append(extra, {3, 'o', 'n', 'e'});  // name, already a multiple of 4
        testing::PutBE32(records, static_cast<uint32_t>(extra.size()));
        testing::Append(records, extra);
    }
    // Layer info is the signed 16-bit count, then every record, then every channel's data; the
    // section prefixes it with its 32-bit length.
    std::vector<uint8_t> info;
    testing::PutBE16(info, static_cast<uint16_t>(count));
    testing::Append(info, records);
    testing::Append(info, data);
    std::vector<uint8_t> section;
    testing::PutBE32(section, static_cast<uint32_t>(info.size()));
    testing::Append(section, info);
    testing::PutBE32(section, 0);  // global mask information
    return section;
}

// A canvas of 6 × 4 grey pixels, all 50.
std::vector<uint8_t> GreyCanvas(const std::vector<uint8_t>& layers) {
    return PsdBytes({.channels = 1, .width = 6, .height = 4, .mode = 1, .layers = layers},
                    RawImage({std::vector<uint8_t>(24, 50)}));
}

// Alpha values row by row.
std::vector<uint8_t> MaskValues(const TIEMask& mask) {
    std::vector<uint8_t> values;
    for (int y = 0; y < mask.Height(); ++y) {
        values.insert(values.end(), mask.ScanRow(y), mask.ScanRow(y) + mask.Width());
    }
    return values;
}

TEST(PsdLayers, OneSmallLayerGivesItsAlphaInsideAndZeroOutside) {
    // A 3 × 2 layer at left 2, top 1: grey channel raw, transparency run-length.
    const std::vector<TLayerChannel> channels = {{0, {0, 0, 1, 2, 3, 4, 5, 6}},
                                                 {-1, {0, 1, 0, 4, 0, 2, 2, 10, 20, 30, 0xFE, 99}}};
    // The 3 × 2 layer covers rows 1–2 and columns 2–4. Its grey channel is raw (compression 0,
    // then six bytes). Its transparency is run-length: the row byte counts are 4 and 2; row 0 is a
    // literal header 2 with 10, 20, 30, and row 1 is 0xFE, three copies of 99.
    TPsdRun run;
    run.Read(GreyCanvas(LayerSection(1, 2, 3, 5, channels)));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.PsdLayerCount, 1);
    // The merged picture, row 3 of the canvas, is still the flat 50 and is untouched by the layer.
    EXPECT_EQ(run.Row(3, 3), (std::vector<uint8_t>{50, 50, 50}));  // the merged picture
    ASSERT_TRUE(run.options.alphaMask);
    EXPECT_EQ(MaskValues(*run.options.alphaMask), (std::vector<uint8_t>{0, 0, 0,  0,  0,  0,  //
                                                                        0, 0, 10, 20, 30, 0,  //
                                                                        0, 0, 99, 99, 99, 0,  //
                                                                        0, 0, 0,  0,  0,  0}));
}

TEST(PsdLayers, LayerWithoutTransparencyIsOpaqueInsideAndClippedToTheCanvas) {
    // 3 × 2 at left 4, top -1: only its part inside the canvas counts.
    TPsdRun run;
    // With top −1 and right 7, only row 0 at columns 4 and 5 falls inside the 6 × 4 canvas. There
    // is no −1 channel, so those two pixels are 255.
    run.Read(GreyCanvas(LayerSection(-1, 4, 1, 7, {{0, {0, 0, 1, 2, 3, 4, 5, 6}}})));
    ASSERT_TRUE(run.options.alphaMask);
    EXPECT_EQ(MaskValues(*run.options.alphaMask), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255,  //
                                                                        0, 0, 0, 0, 0,   0,    //
                                                                        0, 0, 0, 0, 0,   0,    //
                                                                        0, 0, 0, 0, 0,   0}));
}

struct LayerRoadCase {
    const char* name;
    std::vector<uint8_t> section;
    // The PsdLayerCount the record must report.
    int32_t layerCount;
};

class PsdLayerRoad : public ::testing::TestWithParam<LayerRoadCase> {};

// The merged picture is read in every case; only a document of exactly one decodable layer
// takes the layer's transparency.
TEST_P(PsdLayerRoad, MergedPictureWithoutLayerAlpha) {
    // Layer alpha is not taken in any of these cases: two layers (also given as a count of −2), a
    // zero-height layer, a layer carrying a −2 user mask channel, a channel with compression 2, or
    // an empty layer section.
    TPsdRun run;
    run.Read(GreyCanvas(GetParam().section));
    ASSERT_FALSE(run.aborting);
    // A count of −2 is reported as 2; the eight zero bytes of NoLayerInformation report 0.
    EXPECT_EQ(run.params.PsdLayerCount, GetParam().layerCount);
    EXPECT_EQ(run.Row(0, 18), std::vector<uint8_t>(18, 50));
    EXPECT_EQ(run.Row(3, 18), std::vector<uint8_t>(18, 50));
    EXPECT_FALSE(run.options.alphaMask);
}

// Bounds top, left, bottom, right as big-endian 32-bit values, followed by four zero bytes.
std::vector<uint8_t> UserMask(int top, int left, int bottom, int right) {
    std::vector<uint8_t> mask;
    for (int side : {top, left, bottom, right}) testing::PutBE32(mask, side);
    testing::Append(mask, {0, 0, 0, 0});  // default colour, flags, padding
    return mask;
}

// Compression 0 followed by six raw bytes, enough for a 3 × 2 layer.
const std::vector<uint8_t> kLayerAlpha = {0, 0, 1, 2, 3, 4, 5, 6};

INSTANTIATE_TEST_SUITE_P(
    Psd, PsdLayerRoad,
    ::testing::Values(
        LayerRoadCase{"TwoLayers", LayerSection(0, 0, 2, 3, {{-1, kLayerAlpha}}, 2), 2},
        LayerRoadCase{"NegativeCountOfTwo", LayerSection(0, 0, 2, 3, {{-1, kLayerAlpha}}, -2), 2},
        LayerRoadCase{"EmptyLayer", LayerSection(2, 2, 2, 5, {{-1, {0, 0}}}), 1},
        // A user mask is a layer of its own.
        LayerRoadCase{
            "LayerWithUserMask",
            LayerSection(0, 0, 2, 3, {{-1, kLayerAlpha}, {-2, {0, 0, 9}}}, 1, UserMask(0, 0, 1, 1)),
            1},
        // Deflated layer channels are not decoded: the layer is passed over.
        LayerRoadCase{"ZipChannel", LayerSection(0, 0, 2, 3, {{-1, {0, 2, 0x78, 0x9C, 3, 0}}}), 1},
        LayerRoadCase{"NoLayerInformation", std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- resources ---------------------------------------------------------------------------------

std::vector<uint8_t> Resolution(int32_t x, int32_t y) {
    // Each resolution is 16.16 fixed point followed by two 16-bit unit fields, both 1.
    std::vector<uint8_t> data;
    testing::PutBE32(data, static_cast<uint32_t>(x));
    testing::Append(data, {0, 1, 0, 1});
    testing::PutBE32(data, static_cast<uint32_t>(y));
    testing::Append(data, {0, 1, 0, 1});
    return data;
}

// 72 · 65536 + 65535 is just under 73 in 16.16 and reads as 72, so the fraction is dropped; 150 <<
// 16 reads as 150.
TEST(PsdResources, ResolutionIsTruncatedFixedPointAndDefaultsTo96) {
    const std::vector<uint8_t> image = RawImage({{0, 0}, {0, 0}, {0, 0}});
    TPsdRun plain;
    plain.Read(PsdBytes({}, image));
    EXPECT_EQ(plain.params.DpiX(), 96);
    EXPECT_EQ(plain.params.DpiY(), 96);
    TPsdRun set;
    set.Read(PsdBytes({.resources = ResourceBlock(1005, Resolution(72 * 65536 + 65535, 150 << 16))},
                      image));
    EXPECT_EQ(set.params.DpiX(), 72);
    EXPECT_EQ(set.params.DpiY(), 150);
}

TEST(PsdResources, MetadataResourcesFillTheRecordWhateverComesBefore) {
    const std::vector<uint8_t> iptc = {0x1C, 2, 120, 0, 5, 'h', 'e', 'l', 'l', 'o'};
    std::vector<uint8_t> resources;
    // A named block, an empty one and one of odd length come first; none ends the section.
    testing::Append(resources, ResourceBlock(2000, {1, 2, 3, 4}, "Path 1"));
    testing::Append(resources, ResourceBlock(1034, {}));
    testing::Append(resources, ResourceBlock(1044, {1, 2, 3}));
    // An IPTC dataset whose value is the five bytes "hello".
    testing::Append(resources, ResourceBlock(1028, iptc));
    testing::Append(resources, ResourceBlock(1039, {'i', 'c', 'c'}));
    testing::Append(resources, ResourceBlock(1060, {'<', 'x', '/', '>'}));
    testing::Append(resources, ResourceBlock(1005, Resolution(200 << 16, 200 << 16)));
    TPsdRun run;
    run.Read(PsdBytes({.resources = resources}, RawImage({{0, 0}, {0, 0}, {0, 0}})));
    ASSERT_FALSE(run.aborting);
    ASSERT_EQ(run.params.IptcInfo.Count(), 1);
    EXPECT_EQ(run.params.IptcInfo.StringItem(0), "hello");
    EXPECT_EQ(run.params.SourceColorProfile().Raw(), (std::vector<uint8_t>{'i', 'c', 'c'}));
    EXPECT_EQ(run.params.XmpPacket, "<x/>");
    EXPECT_EQ(run.params.DpiX(), 200);
    // Every block id is recorded in file order, including ids that fill no field.
    EXPECT_EQ(run.params.PsdResourceIds,
              (std::vector<int32_t>{2000, 1034, 1044, 1028, 1039, 1060, 1005}));
}

// One byte of the signature, or of the data length, is spoiled; either way the resolution is not
// applied (96 remains) and the merged picture still decodes.
TEST(PsdResources, ABlockWithoutSignatureOrBeyondTheSectionEndsItAndThePictureStillLoads) {
    for (const bool badSignature : {true, false}) {
        SCOPED_TRACE(badSignature);
        std::vector<uint8_t> resources = ResourceBlock(1005, Resolution(10 << 16, 10 << 16));
        if (badSignature) {
            resources[0] = 'X';
        } else {
            resources[11] = 200;  // data length far beyond the section
        }
        TPsdRun run;
        run.Read(PsdBytes({.resources = resources}, RawImage({{1, 2}, {3, 4}, {5, 6}})));
        ASSERT_FALSE(run.aborting);
        EXPECT_EQ(run.params.DpiX(), 96);
        EXPECT_EQ(run.Row(0, 6), (std::vector<uint8_t>{5, 3, 1, 6, 4, 2}));
    }
}

// --- thumbnail ---------------------------------------------------------------------------------

std::vector<uint8_t> ThumbnailResource(const std::vector<uint8_t>& jpeg) {
    // Resource 1036's data is a 28-byte block, left at zero here, followed by the JPEG stream.
    std::vector<uint8_t> data(28, 0);
    testing::Append(data, jpeg);
    return ResourceBlock(1036, data);
}

std::vector<uint8_t> RedJpeg() {
    testing::TJpegFixtureSpec spec;
    spec.width = 8;
    spec.height = 5;
    // Gives 255 for component 0 and 0 for the others; the test reads the result back as red.
    spec.sample = [](int, int, int c) -> uint8_t { return c == 0 ? 255 : 0; };
    return testing::EncodeJpegFixture(spec);
}

// With ThumbnailOnly off, the bitmap is the 2-pixel merged picture; with it on, the bitmap is the
// 8-wide thumbnail. The thumbnail is kept as the EXIF thumbnail either way, and Width still
// reports the document's 2.
TEST(PsdThumbnail, KeptAsExifThumbnailAndTakenAsThePictureWhenAsked) {
    for (const bool thumbnailOnly : {false, true}) {
        SCOPED_TRACE(thumbnailOnly);
        TPsdRun run;
        run.params.SetThumbnailOnly(thumbnailOnly);
        run.Read(PsdBytes({.resources = ThumbnailResource(RedJpeg())},
                          RawImage({{1, 2}, {3, 4}, {5, 6}})));
        ASSERT_FALSE(run.aborting);
        ASSERT_NE(run.params.ExifThumbnail(), nullptr);
        EXPECT_EQ(run.params.ExifThumbnail()->Width(), 8);
        EXPECT_EQ(run.bitmap.Width(), thumbnailOnly ? 8 : 2);
        EXPECT_EQ(run.params.Width, 2);
        if (thumbnailOnly) {
            const TRGB pixel = run.bitmap.Pixels_ie24RGB(4, 2);
            EXPECT_GT(pixel.r, 230);
            EXPECT_LT(pixel.g, 30);
        }
    }
}

// Cut to a third of its length and with byte 2 zeroed, the JPEG cannot be decoded; it is discarded
// rather than kept, and although ThumbnailOnly is set the merged picture loads.
TEST(PsdThumbnail, DamagedThumbnailIsDroppedAndThePictureLoads) {
    std::vector<uint8_t> jpeg = RedJpeg();
    jpeg.resize(jpeg.size() / 3);
    jpeg[2] = 0;  // no marker after SOI
    TPsdRun run;
    run.params.SetThumbnailOnly(true);
    run.Read(PsdBytes({.resources = ThumbnailResource(jpeg)}, RawImage({{1, 2}, {3, 4}, {5, 6}})));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.params.ExifThumbnail(), nullptr);
    EXPECT_EQ(run.Row(0, 6), (std::vector<uint8_t>{5, 3, 1, 6, 4, 2}));
}

// --- run-length rows ---------------------------------------------------------------------------

TEST(PsdRunLength, SkipsMinus128AndNeverWritesPastARow) {
    // Row 0: -128 is skipped, then a run of 128 copies of 9 that the row of 3 cuts off.
    // Row 1: a literal of 5 bytes cut to 3. Row 2 follows undisturbed.
    TPsdRun run;
    // Grey width 3 decodes to ie24RGB, 9 bytes per row. Row 0: 0x80 is skipped, then 0x81 asks for
    // 128 copies of 9, cut to 3. Row 1: header 4 is a literal of five bytes, cut to 1, 2, 3. Row
    // 2: 0xFE gives three 7s.
    run.Read(PsdBytes({.channels = 1, .width = 3, .height = 3, .mode = 1},
                      RunLengthImage({{0x80, 0x81, 9}, {4, 1, 2, 3, 4, 5}, {0xFE, 7}})));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.Row(0, 9), (std::vector<uint8_t>(9, 9)));
    EXPECT_EQ(run.Row(1, 9), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(run.Row(2, 9), (std::vector<uint8_t>(9, 7)));
}

TEST(PsdRunLength, ShortRowsAreZeroFilledAndRowsNotDeliveredStayBlack) {
    // Row 0 is a one-byte literal, 40, for a three-pixel row; dropping the final two bytes removes
    // row 2 entirely.
    std::vector<uint8_t> image = RunLengthImage({{0, 40}, LiteralRow({1, 2, 3}), {0xFE, 8}});
    image.resize(image.size() - 2);  // the last row is cut off
    TPsdRun run;
    run.Read(PsdBytes({.channels = 1, .width = 3, .height = 3, .mode = 1}, image));
    ASSERT_FALSE(run.aborting);
    // The pixels row 0 did not supply are filled with 0, and the missing row 2 stays black.
    EXPECT_EQ(run.Row(0, 9), (std::vector<uint8_t>{40, 40, 40, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(run.Row(1, 9), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(run.Row(2, 9), (std::vector<uint8_t>(9, 0)));
}

// --- refusals ----------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::vector<uint8_t> file;
};

class PsdRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Every refusal leaves aborting set, the bitmap unallocated and no mask returned.
TEST_P(PsdRefusal, SetsAbortingAndAllocatesNothing) {
    TPsdRun run;
    run.Read(GetParam().file);
    EXPECT_TRUE(run.aborting);
    EXPECT_TRUE(run.bitmap.IsEmpty());
    EXPECT_FALSE(run.options.alphaMask);
}

// Three channels of two pixels each; every other spec field keeps its default unless a case
// overrides it.
std::vector<uint8_t> Rgb(TPsdSpec spec) {
    return PsdBytes(spec, RawImage({{1, 2}, {3, 4}, {5, 6}}));
}

// Changes byte 3 of the file's "8BPS" signature.
std::vector<uint8_t> WithSignature(std::vector<uint8_t> file) {
    file[3] = 'X';
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Psd, PsdRefusal,
    ::testing::Values(
        RefusalCase{"Signature", WithSignature(Rgb({}))},
        RefusalCase{"Version2", Rgb({.version = 2})},
        RefusalCase{"NoChannels", Rgb({.channels = 0})},
        RefusalCase{"TwentyFiveChannels", Rgb({.channels = 25})},
        RefusalCase{"DepthZero", Rgb({.depth = 0})}, RefusalCase{"Depth32", Rgb({.depth = 32})},
        RefusalCase{"ModeTen", Rgb({.mode = 10})}, RefusalCase{"Multichannel", Rgb({.mode = 7})},
        RefusalCase{"ModeFive", Rgb({.mode = 5})},
        RefusalCase{"Depth4Grey", Rgb({.channels = 1, .depth = 4, .mode = 1})},
        RefusalCase{"BitmapOf8Bits", Rgb({.channels = 1, .mode = 0})},
        RefusalCase{"Indexed16", Rgb({.channels = 1, .depth = 16, .mode = 2})},
        RefusalCase{"RgbWithTwoChannels", Rgb({.channels = 2})},
        RefusalCase{"WidthZero", Rgb({.width = 0})}, RefusalCase{"HeightZero", Rgb({.height = 0})},
        RefusalCase{"SidesBeyond31Bits", Rgb({.width = 0x80000000u})},
        RefusalCase{"HugeInATinyFile", Rgb({.width = 300000, .height = 300000})},
        RefusalCase{"DeflatedMergedPicture", PsdBytes({}, {0, 2, 0x78, 0x9C, 3, 0, 0, 0, 0, 1})},
        RefusalCase{"CutInTheHeader", std::vector<uint8_t>{'8', 'B', 'P', 'S', 0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- header only and platform bitmaps ----------------------------------------------------------

TEST(Psd, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    // The image data is empty; the header, the resolution resource and the layer count of 3 are
    // read without decoding any pixels.
    TPsdRun run;
    run.options.headerOnly = true;
    run.Read(PsdBytes({.channels = 4,
                       .width = 7,
                       .height = 5,
                       .depth = 16,
                       .resources = ResourceBlock(1005, Resolution(72 << 16, 72 << 16)),
                       .layers = LayerSection(0, 0, 1, 1, {{0, {0, 0, 0, 0}}}, 3)},
                      {}));
    ASSERT_FALSE(run.aborting);
    EXPECT_TRUE(run.bitmap.IsEmpty());
    EXPECT_EQ(run.params.Width, 7);
    EXPECT_EQ(run.params.StoredHeight, 5);
    EXPECT_EQ(run.params.BitsPerSample, 16);
    EXPECT_EQ(run.params.SamplesPerPixel, 4);
    EXPECT_EQ(run.params.DpiX(), 72);
    EXPECT_EQ(run.params.PsdLayerCount, 3);
}

// The bitmap is wrapped around a platform bitmap, yet the native CMYK buffer still comes back as
// ieCMYK with samples interleaved C, M, Y, K.
TEST(Psd, BufferInAPlatformBitmapTakesFormatsItCannotHold) {
    TBitmap platform;
    TPsdRun run;
    run.bitmap.WrapBitmap(&platform);
    run.options.nativePixelFormat = true;
    run.Read(PsdBytes({.channels = 4, .mode = 4}, RawImage({{1, 2}, {3, 4}, {5, 6}, {7, 8}})));
    ASSERT_FALSE(run.aborting);
    EXPECT_EQ(run.bitmap.PixelFormat(), ieCMYK);
    EXPECT_EQ(run.Row(0, 8), (std::vector<uint8_t>{1, 3, 5, 7, 2, 4, 6, 8}));
}

}  // namespace
}  // namespace velkaro
