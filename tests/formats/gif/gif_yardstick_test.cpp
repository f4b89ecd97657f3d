// The reader against giflib on single-frame files, where both follow the same rules: the
// Pillow fixtures of tests/data/gif and streams made here (a dictionary kept full without a
// clear code included).
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "formats/gif/gif.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/gif_builder.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;

// Read cursor for giflib's input callback: `bytes` is borrowed and must outlive the GifFileType
// opened on it, and `at` counts the bytes already handed over.
struct TMemorySource {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Copies at most `count` bytes from the cursor and returns how many it copied, so a short count
// marks the end of data; with 10 bytes, at = 8 and count = 4 it copies 2 and leaves at = 10, and
// the next call copies 0.
int ReadFromMemory(GifFileType* file, GifByteType* buffer, int count) {
    auto* source = static_cast<TMemorySource*>(file->UserData);
    const size_t n = std::min(static_cast<size_t>(count), source->bytes->size() - source->at);
    std::memcpy(buffer, source->bytes->data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// Colours (B,G,R) and alpha (0 or 255) of the first frame as giflib sees it.
struct TReference {
    int width = 0, height = 0;
    std::vector<TRGB> colours;
    std::vector<uint8_t> alpha;
};

// Decodes with giflib alone and keeps the first frame only, as one colour and one alpha per pixel
// in raster order; if opening fails it returns a 0 × 0 reference after recording the failure, so
// nothing goes through a null handle.
TReference DecodeWithGiflib(const std::vector<uint8_t>& bytes) {
    TMemorySource source{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&source, ReadFromMemory, &error);
    EXPECT_NE(file, nullptr);
    TReference reference;
    if (file == nullptr) return reference;
    EXPECT_EQ(DGifSlurp(file), GIF_OK) << GifErrorString(file->Error);
    const SavedImage& image = file->SavedImages[0];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
    // Preset to no transparency, so a frame without a graphic control block gives alpha 255
    // everywhere.
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(file, 0, &control);
    reference.width = image.ImageDesc.Width;
    reference.height = image.ImageDesc.Height;
    for (int i = 0; i < reference.width * reference.height; ++i) {
        const int index = image.RasterBits[i];
        // An index past the table's colour count becomes black instead of being read beyond the
        // table.
        const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{};
        reference.colours.push_back(TRGB{c.Blue, c.Green, c.Red});
        // NO_TRANSPARENT_COLOR never equals a raster byte, so only a real transparent index gives
        // alpha 0.
        reference.alpha.push_back(index == control.TransparentColor ? 0 : 255);
    }
    DGifCloseFile(file, &error);
    return reference;
}

// Runs ReadGif on the same bytes with fresh parameters and options, then counts the pixels that
// differ from giflib. Failure shows in the aborting flag that progress points to, and transparency
// in options.alphaMask, which counts as 255 everywhere when absent.
void ExpectSameAsGiflib(const std::vector<uint8_t>& bytes) {
    const TReference reference = DecodeWithGiflib(bytes);
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions options;
    TMemoryStream stream = testing::StreamOf(bytes);
    ReadGif(stream, bitmap, params, progress, options);
    ASSERT_FALSE(aborting);
    ASSERT_EQ(bitmap.Width(), reference.width);
    ASSERT_EQ(bitmap.Height(), reference.height);
    // Pixels_ie24RGB reads 24-bit samples, so any other format the reader produced is converted
    // first.
    if (bitmap.PixelFormat() != ie24RGB) {
        ASSERT_TRUE(bitmap.SetPixelFormat(ie24RGB));
    }
    int differences = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const size_t i = static_cast<size_t>(y * reference.width + x);
            const uint8_t alpha = options.alphaMask ? options.alphaMask->Pixel(x, y) : 255;
            if (bitmap.Pixels_ie24RGB(x, y) != reference.colours[i] ||
                alpha != reference.alpha[i]) {
                ++differences;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

class GifYardstick : public ::testing::TestWithParam<const char*> {};

TEST_P(GifYardstick, FixtureDecodesLikeGiflib) {
    const fs::path path = fs::path(VELKARO_TEST_DATA) / "gif" / GetParam();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    ExpectSameAsGiflib({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

INSTANTIATE_TEST_SUITE_P(Gif, GifYardstick,
                         ::testing::Values("still.gif", "transparent.gif", "bilevel.gif",
                                           "noise.gif"),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

TEST(GifYardstickMade, FullDictionaryWithoutClearCodeAndInterlace) {
    std::mt19937 random(11);
    for (const bool interlaced : {false, true}) {
        testing::TGifFileSpec spec;
        spec.screenWidth = 150, spec.screenHeight = 90;
        for (int i = 0; i < 256; ++i) {
            spec.globalTable.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                        static_cast<uint8_t>(i * 7)});
        }
        testing::TGifFrameSpec frame;
        frame.width = 150, frame.height = 90;
        frame.interlaced = interlaced;
        for (int i = 0; i < 150 * 90; ++i) frame.indexes.push_back(static_cast<uint8_t>(random()));
        // The interlaced run stores its rows in pass order; both decoders must put them back the
        // same way.
        const std::vector<uint8_t> stored =
            interlaced ? testing::GifInterlaceRows(frame.indexes, 150, 90) : frame.indexes;
        // Code size 8 and no clear once the dictionary is full: 150 × 90 = 13500 random bytes fill
        // it well before the end, so both decoders must go on decoding with a full dictionary.
        frame.data = testing::GifImageData(8, testing::GifLzwEncode(stored, 8, false));
        frame.control = testing::TGifControlSpec{0, true, 5, 0};
        spec.frames = {frame};
        ExpectSameAsGiflib(testing::BuildGif(spec));
    }
}

}  // namespace
}  // namespace velkaro
