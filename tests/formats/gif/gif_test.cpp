/*
 * Tests ReadGif by building GIF bytes in memory from frame and file specs with BuildGif, running
 * one read per TGifRead, and checking the parameter record, the bitmap's pixel format and pixels,
 * the alpha mask and the progress reports. Single frames load at their own size. Animations are
 * composed on a screen-sized buffer up to the selected frame, following each frame's disposal.
 * Broken files are expected either to set the aborting flag or to keep what was decoded. The
 * loader test at the end checks that the record's image index and the mask survive the path
 * through the document's IO object.
 */
#include "formats/gif/gif.h"

#include <gtest/gtest.h>

#include <atomic>

#include "document/radidario.h"
#include "document/radidarview.h"
#include "formats/gif/giflzw.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/gif_builder.h"
#include "support/jpegfixtures.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::BuildGif;
using testing::TGifColour;
using testing::TGifControlSpec;
using testing::TGifFileSpec;
using testing::TGifFrameSpec;

// Table colours in red, green, blue order, reused both to build files and to state the expected
// pixels.
constexpr TGifColour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
constexpr TGifColour kBlack{0, 0, 0}, kWhite{255, 255, 255}, kGrey{128, 128, 128};

// TRGB is brace-initialised blue first, so this reverses the channel order; comparing against the
// TGifColour order directly would swap red and blue.
TRGB Bgr(TGifColour c) {
    return TRGB{c.b, c.g, c.r};
}

// One ReadGif run over bytes in memory.
struct TGifRead {
    TIEBitmap bitmap;
    TIOParamsVals params;
    TIEReadOptions options;
    // ReadGif sets this through progress.Aborting; the tests treat it as the failure flag.
    bool aborting = false;
    // Every percentage passed to the progress callback, in call order.
    std::vector<int32_t> reports;

    // The whole read happens here; the stream and progress record are locals, so only the bitmap,
    // params, options and the two fields above outlive construction.
    explicit TGifRead(const std::vector<uint8_t>& bytes, int32_t imageIndex = 0,
                      bool native = false, bool headerOnly = false) {
        // Selects the frame; negative or out-of-range indexes load the last frame, as GifAnimation
        // checks.
        params.SetImageIndex(imageIndex);
        params.NativePixelFormat = native;
        // With headerOnly the reader fills the record but leaves the bitmap empty.
        options.headerOnly = headerOnly;
        TMemoryStream stream = testing::StreamOf(bytes);
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.fOnProgress = [this](void*, int32_t percent) { reports.push_back(percent); };
        ReadGif(stream, bitmap, params, progress, options);
    }

    TRGB At(int x, int y) { return bitmap.Pixels_ie24RGB(x, y); }
    // Reads through alphaMask without checking it, so tests assert the mask exists before calling
    // this.
    uint8_t AlphaAt(int x, int y) const { return options.alphaMask->Pixel(x, y); }
};

TGifFrameSpec Solid(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index) {
    TGifFrameSpec frame;
    frame.left = left, frame.top = top, frame.width = width, frame.height = height;
    // size_t{width} keeps the product out of int: 65535 * 65535 is 4,294,836,225, past the largest
    // 32-bit int.
    frame.indexes.assign(size_t{width} * height, index);
    return frame;
}

// Base file for the control-block and broken-file tests, whose byte offsets assume its layout: a
// 13-byte header and a two-entry (6-byte) global table.
TGifFileSpec Still() {
    TGifFileSpec spec;
    spec.screenWidth = 4, spec.screenHeight = 2;
    spec.globalTable = {kRed, kGreen};
    TGifFrameSpec frame = Solid(0, 0, 4, 2, 0);
    frame.indexes = {0, 1, 0, 1, 1, 0, 1, 0};
    spec.frames = {frame};
    return spec;
}

// --- one frame ----------------------------------------------------------------------------------

TEST(GifReader, StillPictureAndItsParameters) {
    TGifFileSpec spec;
    spec.screenWidth = 10, spec.screenHeight = 8;
    spec.globalTable = {kRed, kGreen, kBlue};
    spec.background = 2;
    spec.aspect = 49;
    spec.commentBlocks = {{'o', 'n', 'e'}, {'t', 'w', 0, 'o'}, {0, 'x'}};
    TGifFrameSpec frame = Solid(1, 2, 3, 2, 0);
    frame.indexes = {0, 1, 2, 2, 1, 0};
    frame.interlaced = true;
    // Read back below as disposal 1 and delay 25; transparency off, so no mask is expected.
    frame.control = TGifControlSpec{1, false, 0, 25};
    spec.frames = {frame};

    TGifRead read(BuildGif(spec));
    ASSERT_FALSE(read.aborting);
    const TIOParamsVals& p = read.params;
    EXPECT_EQ(p.GifVersion, "GIF89a");
    EXPECT_EQ(p.GifScreenWidth, 10);
    EXPECT_EQ(p.GifScreenHeight, 8);
    EXPECT_EQ(p.GifAspect, 49);
    EXPECT_EQ(p.GifBackground, Bgr(kBlue));
    // A line per comment sub-block, cut at a zero byte; one cut to nothing gives none.
    EXPECT_EQ(p.GifComments, (std::vector<std::string>{"one", "tw"}));
    EXPECT_EQ(p.GifLeft, 1);
    EXPECT_EQ(p.GifTop, 2);
    EXPECT_EQ(p.GifDelay, 25);
    EXPECT_EQ(p.GifDisposal, 1);
    EXPECT_TRUE(p.GifInterlaced);
    EXPECT_FALSE(p.GifTransparent);
    EXPECT_EQ(p.ImageCount(), 1);
    EXPECT_EQ(p.GifImageCount, 1);
    EXPECT_EQ(p.BitsPerSample, 2);  // four entries
    EXPECT_EQ(p.SamplesPerPixel, 1);
    EXPECT_EQ(p.PaletteCount(), 4);
    EXPECT_EQ(p.DpiX(), DefaultDpiX);

    // A single frame loads at its own size, not the screen's.
    ASSERT_EQ(read.bitmap.PixelFormat(), ie24RGB);
    EXPECT_EQ(read.bitmap.Width(), 3);
    EXPECT_EQ(read.bitmap.Height(), 2);
    EXPECT_EQ(p.Width, 3);
    EXPECT_EQ(p.Height, 2);
    // With two rows, interlaced order (row 0 in the first pass, row 1 in the last) matches plain
    // order, so row 1 holds 2, 1, 0 and (2, 1) is index 0, red.
    EXPECT_EQ(read.At(0, 0), Bgr(kRed));
    EXPECT_EQ(read.At(1, 0), Bgr(kGreen));
    EXPECT_EQ(read.At(2, 1), Bgr(kRed));
    EXPECT_FALSE(read.options.alphaMask);
    // Progress runs from 0 to 100 for a complete read.
    EXPECT_EQ(read.reports.front(), 0);
    EXPECT_EQ(read.reports.back(), 100);
}

TEST(GifReader, HeaderOnlyFillsTheRecordAndAllocatesNothing) {
    TGifFileSpec spec;
    spec.screenWidth = 9, spec.screenHeight = 9;
    spec.globalTable = {kRed, kGreen};
    spec.frames = {Solid(0, 0, 4, 3, 1), Solid(2, 2, 5, 6, 0)};
    // Frame 1 is requested, so the size and left edge come from the second frame (5 x 6 at 2),
    // while the count still covers both frames.
    TGifRead read(BuildGif(spec), 1, false, true);
    EXPECT_FALSE(read.aborting);
    EXPECT_TRUE(read.bitmap.IsEmpty());
    EXPECT_EQ(read.params.Width, 5);
    EXPECT_EQ(read.params.Height, 6);
    EXPECT_EQ(read.params.GifLeft, 2);
    EXPECT_EQ(read.params.ImageCount(), 2);
}

// One table case: test name suffix, global table, NativePixelFormat flag and the pixel format the
// reader should choose.
struct FormatCase {
    const char* name;
    std::vector<TGifColour> table;
    bool native;
    TIEPixelFormat format;
};

class GifFrameFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(GifFrameFormat, FollowsTheTable) {
    // A width of 8k + 1 keeps its last pixel in 1-bit packing.
    TGifFileSpec spec;
    spec.screenWidth = 17, spec.screenHeight = 2;
    spec.globalTable = GetParam().table;
    TGifFrameSpec frame = Solid(0, 0, 17, 2, 0);
    // Every third pixel is index 1, counted over the whole frame, so the pattern shifts between
    // rows (row 1 starts at position 17, which is index 0).
    for (size_t i = 0; i < frame.indexes.size(); ++i) frame.indexes[i] = (i % 3 == 0) ? 1 : 0;
    spec.frames = {frame};
    TGifRead read(BuildGif(spec), 0, GetParam().native);
    ASSERT_FALSE(read.aborting);
    ASSERT_EQ(read.bitmap.PixelFormat(), GetParam().format);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 17; ++x) {
            const uint8_t index = frame.indexes[static_cast<size_t>(y * 17 + x)];
            // For bilevel results a set bit means index 1, white in the BlackWhite tables.
            if (GetParam().format == ie1g) {
                EXPECT_EQ(read.bitmap.Pixels_ie1g(x, y), index == 1) << x << "," << y;
            } else if (GetParam().format == ie8p) {
                EXPECT_EQ(read.bitmap.Pixels_ie8(x, y), index);
            } else {
                EXPECT_EQ(read.At(x, y), Bgr(GetParam().table[index]));
            }
        }
    }
    // In palette mode the bitmap's palette has the record's length and keeps the table's colours
    // by index.
    if (GetParam().format == ie8p) {
        ASSERT_EQ(read.bitmap.PaletteLength(), read.params.PaletteCount());
        EXPECT_EQ(read.bitmap.GetPaletteColor(1), Bgr(GetParam().table[1]));
    }
}

// Only a black-then-white two-entry table becomes 1-bit; reversing it or adding a third entry
// gives 24-bit, and NativePixelFormat with colours keeps 8-bit indexes.
INSTANTIATE_TEST_SUITE_P(
    Gif, GifFrameFormat,
    ::testing::Values(FormatCase{"BlackWhite", {kBlack, kWhite}, false, ie1g},
                      FormatCase{"BlackWhiteNative", {kBlack, kWhite}, true, ie1g},
                      FormatCase{"WhiteBlack", {kWhite, kBlack}, false, ie24RGB},
                      FormatCase{"BlackWhitePadded", {kBlack, kWhite, kGrey}, false, ie24RGB},
                      FormatCase{"ColoursNative", {kRed, kGreen, kBlue}, true, ie8p}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifReader, WithoutAnyTableAGreyRampOfTheAnnouncedSize) {
    TGifFileSpec spec;
    spec.screenWidth = 4;
    spec.globalSizeBits = 1;  // four entries announced, none stored
    TGifFrameSpec frame = Solid(0, 0, 4, 1, 0);
    frame.indexes = {0, 1, 2, 3};
    // Two-bit codes cover indexes 0 to 3.
    frame.minCodeSize = 2;
    spec.frames = {frame};
    TGifRead read(BuildGif(spec));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.params.BitsPerSample, 2);
    for (int x = 0; x < 4; ++x) {
        // Four announced entries spread 0 to 255 in steps of 255 / 3 = 85: 0, 85, 170, 255.
        const auto level = static_cast<uint8_t>(x * 85);
        EXPECT_EQ(read.At(x, 0), (TRGB{level, level, level})) << x;
    }
    // Two announced entries are black and white.
    spec.globalSizeBits = 0;
    spec.frames[0].indexes = {0, 1, 1, 0};
    TGifRead bilevel(BuildGif(spec));
    EXPECT_EQ(bilevel.bitmap.PixelFormat(), ie1g);
}

TEST(GifReader, TransparentIndexBecomesAMaskFromTheLocalTable) {
    TGifFileSpec spec;
    spec.screenWidth = 3, spec.screenHeight = 1;
    spec.globalTable = {kRed, kGreen};
    TGifFrameSpec frame = Solid(0, 0, 3, 1, 0);
    // The local table replaces the global one, so transparent index 2 is grey here, and
    // GifTransparentColor reports grey rather than anything from the global table.
    frame.localTable = {kBlue, kWhite, kGrey};
    frame.indexes = {0, 2, 1};
    frame.control = TGifControlSpec{0, true, 2, 0};
    spec.frames = {frame};
    TGifRead read(BuildGif(spec));
    ASSERT_TRUE(read.options.alphaMask);
    EXPECT_EQ(read.AlphaAt(0, 0), 255);
    EXPECT_EQ(read.AlphaAt(1, 0), 0);
    EXPECT_EQ(read.AlphaAt(2, 0), 255);
    EXPECT_TRUE(read.params.GifTransparent);
    EXPECT_EQ(read.params.GifTransparentColor, Bgr(kGrey));

    // No pixel of the transparent index: no mask.
    spec.frames[0].indexes = {0, 1, 1};
    TGifRead opaque(BuildGif(spec));
    EXPECT_TRUE(opaque.params.GifTransparent);
    EXPECT_FALSE(opaque.options.alphaMask);
}

TEST(GifReader, ControlExtensionIsReadAsSubBlocks) {
    // A control block two bytes longer than usual, both of them the descriptor's introducer.
    TGifFileSpec spec = Still();
    spec.frames[0].control = TGifControlSpec{1, true, 1, 7};
    std::vector<uint8_t> bytes = BuildGif(spec);
    // 13 header bytes, 6 table bytes, then the extension introducer and label; the next byte is
    // the block's size, normally 4.
    const auto at = static_cast<std::ptrdiff_t>(13 + 6 + 2);  // the control block's size
    bytes[static_cast<size_t>(at)] = 6;
    // at + 5 is where the zero terminator followed the four payload bytes; inserting there makes a
    // six-byte sub-block whose last two bytes are 0x2C, which the reader must skip as data.
    bytes.insert(bytes.begin() + at + 5, {0x2C, 0x2C});
    TGifRead read(bytes);
    ASSERT_FALSE(read.aborting);
    // One image proves the embedded 0x2C bytes were not taken as a second descriptor.
    EXPECT_EQ(read.params.ImageCount(), 1);
    EXPECT_EQ(read.params.GifDelay, 7);
    EXPECT_EQ(read.params.GifDisposal, 1);
    EXPECT_EQ(read.bitmap.Width(), 4);
    ASSERT_TRUE(read.options.alphaMask);
    // Transparent index 1 matches pixel (1, 0) of Still's first row 0, 1, 0, 1.
    EXPECT_EQ(read.AlphaAt(1, 0), 0);
}

// --- animations ---------------------------------------------------------------------------------

// Screen 6 x 4, background blue (index 2). Frame 0 red over the left half, disposed of;
// frame 1 green 2 x 2 at (4, 2), kept; frame 2 a white column at x = 1 whose lower half is
// transparent (index 3).
TGifFileSpec Animation() {
    TGifFileSpec spec;
    spec.screenWidth = 6, spec.screenHeight = 4;
    spec.globalTable = {kRed, kGreen, kBlue, kWhite};
    spec.background = 2;
    TGifFrameSpec first = Solid(0, 0, 3, 4, 0);
    // Disposal 2 gives frame 0's area back to the background before frame 1 is drawn.
    first.control = TGifControlSpec{2, false, 0, 10};
    TGifFrameSpec second = Solid(4, 2, 2, 2, 1);
    second.control = TGifControlSpec{1, false, 0, 20};
    TGifFrameSpec third = Solid(1, 0, 1, 4, 3);
    third.indexes = {3, 3, 0, 0};
    // The transparent index is 0, so the two lower pixels (index 0) let the disposed background
    // show through, and only the upper two add white.
    third.control = TGifControlSpec{0, true, 0, 30};
    spec.frames = {first, second, third};
    return spec;
}

TEST(GifAnimation, ThirdFrameOverTheFramesBeforeIt) {
    TGifRead read(BuildGif(Animation()), 2);
    ASSERT_FALSE(read.aborting);
    ASSERT_EQ(read.bitmap.Width(), 6);
    ASSERT_EQ(read.bitmap.Height(), 4);
    ASSERT_TRUE(read.options.alphaMask);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            TRGB colour = Bgr(kBlue);
            uint8_t alpha = 0;  // never drawn, or frame 0's area given back
            // The lower half of column 1 stays transparent blue, because frame 2's index-0 pixels
            // draw nothing over frame 0's disposed area.
            if (x == 1 && y < 2) colour = Bgr(kWhite), alpha = 255;
            if (x >= 4 && y >= 2) colour = Bgr(kGreen), alpha = 255;
            EXPECT_EQ(read.At(x, y), colour) << x << "," << y;
            EXPECT_EQ(read.AlphaAt(x, y), alpha) << x << "," << y;
        }
    }
    const TIOParamsVals& p = read.params;
    EXPECT_EQ(p.ImageCount(), 3);
    EXPECT_EQ(p.GifDelay, 30);
    EXPECT_TRUE(p.GifTransparent);
    EXPECT_EQ(p.StoredWidth, 1);  // the frame as stored
    EXPECT_EQ(p.StoredHeight, 4);
    // Stored size is frame 2's own 1 x 4; Width and Height are the composed screen buffer.
    EXPECT_EQ(p.Width, 6);  // the buffer: the whole screen
    EXPECT_EQ(p.Height, 4);
    EXPECT_EQ(p.GifLeft, 0);
    EXPECT_EQ(p.GifTop, 0);
    EXPECT_EQ(p.GifDisposal, 2);
}

TEST(GifAnimation, FirstFrameOfAnAnimationIsOnTheScreen) {
    TGifRead read(BuildGif(Animation()), 0);
    ASSERT_EQ(read.bitmap.Width(), 6);
    // Frame 0 alone: red on its 3 x 4 left part, transparent background elsewhere.
    EXPECT_EQ(read.At(0, 3), Bgr(kRed));
    EXPECT_EQ(read.At(5, 0), Bgr(kBlue));
    EXPECT_EQ(read.AlphaAt(5, 0), 0);
    EXPECT_EQ(read.params.ImageCount(), 3);
}

TEST(GifAnimation, IndexBeyondTheLastOrNegativeGivesTheLast) {
    const std::vector<uint8_t> bytes = BuildGif(Animation());
    TGifRead last(bytes, 2);
    for (const int32_t index : {3, 1000, -1}) {
        TGifRead read(bytes, index);
        EXPECT_EQ(testing::BitmapBytes(read.bitmap), testing::BitmapBytes(last.bitmap)) << index;
        // The record keeps the index as requested; only the frame that is loaded is clamped.
        EXPECT_EQ(read.params.ImageIndex(), index);
    }
}

TEST(GifAnimation, FramesReachingOutOfTheScreenAreClipped) {
    TGifFileSpec spec;
    spec.screenWidth = 4, spec.screenHeight = 3;
    spec.globalTable = {kRed, kGreen};
    // Frame 1 (5 x 5 at 3, 2) runs past the 4 x 3 screen and frame 2 lies entirely beyond it; the
    // buffer grows to 5 x 5, the largest frame size, and anything outside is dropped.
    spec.frames = {Solid(0, 0, 4, 3, 0), Solid(3, 2, 5, 5, 1), Solid(60000, 60000, 2, 2, 1)};
    TGifRead read(BuildGif(spec), 2);
    ASSERT_FALSE(read.aborting);
    ASSERT_EQ(read.bitmap.Width(), 5);  // at least as wide as the widest frame so far
    ASSERT_EQ(read.bitmap.Height(), 5);
    EXPECT_EQ(read.At(3, 2), Bgr(kGreen));
    EXPECT_EQ(read.At(2, 2), Bgr(kRed));
    EXPECT_EQ(read.At(4, 4), Bgr(kGreen));
    EXPECT_EQ(read.At(0, 4), Bgr(kRed));   // grown area: background, opaque
    EXPECT_FALSE(read.options.alphaMask);  // nothing on the screen is transparent
}

TEST(GifAnimation, ZeroSizedFramesDrawNothing) {
    TGifFileSpec spec;
    spec.screenWidth = 2, spec.screenHeight = 1;
    spec.globalTable = {kRed, kGreen};
    TGifFrameSpec empty = Solid(0, 0, 0, 5, 0);
    // Raw image data: minimum code size 2, then the terminator with no sub-blocks.
    empty.data = std::vector<uint8_t>{2, 0};
    spec.frames = {Solid(0, 0, 2, 1, 1), empty};
    TGifRead read(BuildGif(spec), 1);
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.At(1, 0), Bgr(kGreen));
    EXPECT_EQ(read.params.ImageCount(), 2);

    // A file whose only frame has zero width yields an empty bitmap.
    spec.frames = {empty};
    TGifRead alone(BuildGif(spec));
    EXPECT_TRUE(alone.bitmap.IsEmpty());
}

// Counts the decoder's runs: each frame up to the selected one is decoded once.
std::atomic<int> decoderRuns{0};
// Same signature as the record's GifLzwDecoder slot, so it can be swapped in and still delegate to
// DecodeGifLzw.
void CountingDecoder(TStream& stream, int32_t height, int32_t width, uint8_t* output,
                     bool interlaced) {
    ++decoderRuns;
    DecodeGifLzw(stream, height, width, output, interlaced);
}

TEST(GifAnimation, ThousandFramesAreDecodedOnceEach) {
    TGifFileSpec spec;
    spec.screenWidth = 40, spec.screenHeight = 25;
    spec.globalTable = {kRed, kGreen, kBlue, kWhite};
    for (int i = 0; i < 1000; ++i) {
        // Frame i sits at (i % 40, i / 40), so the 1000 one-pixel frames tile the 40 x 25 screen
        // exactly once each.
        spec.frames.push_back(Solid(static_cast<uint16_t>(i % 40), static_cast<uint16_t>(i / 40), 1,
                                    1, static_cast<uint8_t>(i % 4)));
    }
    const std::vector<uint8_t> bytes = BuildGif(spec);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.SetImageIndex(999);
    params.GifLzwDecoder = CountingDecoder;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions options;
    TMemoryStream stream = testing::StreamOf(bytes);
    // The counter is global, so it is reset right before the read that is counted.
    decoderRuns = 0;
    ReadGif(stream, bitmap, params, progress, options);
    EXPECT_FALSE(aborting);
    // Selecting frame 999 runs the decoder once per frame, with no frame decoded twice.
    EXPECT_EQ(decoderRuns, 1000);
    EXPECT_EQ(params.ImageCount(), 1000);
    ASSERT_EQ(bitmap.Width(), 40);
    // Samples every 137th cell, each of which must hold its frame's colour i % 4.
    for (int i = 0; i < 1000; i += 137) {
        EXPECT_EQ(bitmap.Pixels_ie24RGB(i % 40, i / 40), Bgr(spec.globalTable[i % 4])) << i;
    }
}

// --- broken and hostile files -------------------------------------------------------------------

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    // Used only to shorten; a larger size would pad with zeros.
    bytes.resize(size);
    return bytes;
}

// Overwrites in place without bounds checks; at + with.size() must not exceed the size.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

struct BrokenCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool aborts;
    // Whether the bitmap should end up non-empty.
    bool picture;
};

class GifBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(GifBroken, AbortsOrLoadsWhatIsThere) {
    // Index 1 on single-frame files clamps to frame 0; for SecondFrameBroken it selects the broken
    // frame.
    TGifRead read(GetParam().bytes, 1);
    EXPECT_EQ(read.aborting, GetParam().aborts);
    EXPECT_EQ(!read.bitmap.IsEmpty(), GetParam().picture);
}

std::vector<BrokenCase> BrokenCases() {
    const std::vector<uint8_t> still = BuildGif(Still());
    // Header 13, table 6, descriptor 10, then the minimum code size byte.
    constexpr size_t kCodeSize = 29;
    TGifFileSpec huge = Still();
    huge.screenWidth = huge.screenHeight = 65535;
    huge.frames.push_back(huge.frames[0]);
    TGifFileSpec hugeFrame = Still();
    // Code size 2, one two-byte sub-block and the terminator: far too little data for a 65535 x
    // 65535 frame.
    hugeFrame.frames[0].data = std::vector<uint8_t>{2, 2, 0x4C, 0x01, 0};
    hugeFrame.frames[0].width = hugeFrame.frames[0].height = 65535;
    TGifFileSpec twoFrames = Still();
    twoFrames.frames.push_back(twoFrames.frames[0]);
    // Frame 1's descriptor follows frame 0 where the trailer of the still was.
    const std::vector<uint8_t> badSecond =
        Patched(BuildGif(twoFrames), still.size() - 1 + 10, {12});
    // Cutting at 12 ends inside the 13-byte header and at 19 right after the table; kCodeSize + 3
    // keeps the code size byte, the first sub-block's size and one data byte; patching kCodeSize +
    // 1 makes that size 250.
    return {
        {"NoSignature", Patched(still, 0, {'G', 'I', 'T'}), true, false},
        {"EndsInsideTheHeader", Cut(still, 12), true, false},
        {"NothingAfterTheTable", Cut(still, 19), true, false},
        {"BadMinimumCodeSize", Patched(still, kCodeSize, {12}), true, false},
        {"DataCutShortKeepsTheFrame", Cut(still, kCodeSize + 3), false, true},
        {"SubBlockLongerThanTheFile", Patched(Cut(still, kCodeSize + 3), kCodeSize + 1, {250}),
         false, true},
        // Frame 1 broken: the screen keeps frame 0.
        {"SecondFrameBroken", badSecond, true, true},
        {"HugeScreenInATinyFile", BuildGif(huge), true, false},
        {"HugeFrameInATinyFile", BuildGif(hugeFrame), true, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Gif, GifBroken, ::testing::ValuesIn(BrokenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With a single frame the 65535 screen is never allocated, since the frame loads at its own 4 x 2
// size.
TEST(GifReader, HugeScreenWithOneSmallFrameLoadsTheFrame) {
    TGifFileSpec spec = Still();
    spec.screenWidth = spec.screenHeight = 65535;
    TGifRead read(BuildGif(spec));
    EXPECT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Width(), 4);
}

// A decoder that consumes nothing tells the reader the data are broken.
void RefusingDecoder(TStream&, int32_t, int32_t, uint8_t*, bool) {}

TEST(GifReader, TheRecordsDecoderIsUsed) {
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The record's decoder is called instead of DecodeGifLzw; consuming nothing makes the reader
    // abort and leave the bitmap empty.
    params.GifLzwDecoder = RefusingDecoder;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions options;
    TMemoryStream stream = testing::StreamOf(BuildGif(Still()));
    ReadGif(stream, bitmap, params, progress, options);
    EXPECT_TRUE(aborting);
    EXPECT_TRUE(bitmap.IsEmpty());
    // A fresh record defaults to the real LZW decoder.
    EXPECT_EQ(TIOParamsVals().GifLzwDecoder, &DecodeGifLzw);
}

// --- through the loader -------------------------------------------------------------------------

TEST(GifLoader, ThirdFrameThroughTheRecordsImageIndex) {
    testing::ScratchFolder folder;
    const std::string path = folder.Write("anim.gif", BuildGif(Animation()));
    TRadidArView document;
    // The image index must be set on the IO's record before loading, since the load reads it from
    // there.
    document.IO().Params().SetImageIndex(2);
    document.IO().LoadFromFile(path);
    ASSERT_FALSE(document.IO().Aborting);
    TIEBitmap& bitmap = *document.IEBitmap();
    EXPECT_EQ(document.IO().Params().FileType, ioGIF);
    ASSERT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Pixels_ie24RGB(1, 0), Bgr(kWhite));
    EXPECT_EQ(bitmap.Pixels_ie24RGB(1, 3), Bgr(kBlue));  // frame 0 disposed of
    EXPECT_EQ(bitmap.Pixels_ie24RGB(5, 3), Bgr(kGreen));
    // The reader's mask arrives as the bitmap's alpha channel: transparent where frame 0 was
    // disposed of, opaque under frame 1's green.
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.Alpha(1, 3), 0);
    EXPECT_EQ(bitmap.Alpha(5, 3), 255);
}

}  // namespace
}  // namespace velkaro
