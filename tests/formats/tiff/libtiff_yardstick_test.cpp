// Every fixture of tests/data/tiff decoded by libtiff (TIFFReadRGBAImageOriented) and by our
// reader must show the same picture: exactly for lossless schemes, within the rounding of two
// JPEG decoders for JPEG pages. End to end, each fixture converts to a JPEG through the
// pipeline; multi-page files convert their first page.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/jpeg/jpeg.h"
#include "formats/tiff/tiffbuilder.h"
#include "library/uDLL.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;
using testing::TTiffRead;

// Fixture folder under the VELKARO_TEST_DATA path given to the build.
const fs::path kFixtures = fs::path(VELKARO_TEST_DATA) / "tiff";

// Collects every .tif name in the folder and sorts them, so the generated instances keep a stable
// order; other files are skipped.
std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kFixtures)) {
        if (entry.path().extension() == ".tif") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a whole file into bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> Load(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// libtiff's RGBA picture of the first page, rows top down.
struct TReference {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Gives libtiff's picture of the first directory. The pixels stay empty when the file does not
// open or libtiff cannot decode it, and the tests treat that as a failure.
TReference ReadWithLibtiff(const fs::path& path) {
    TReference reference;
    TIFF* tif = TIFFOpen(path.string().c_str(), "r");
    if (!tif) return reference;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &reference.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &reference.height);
    // size_t keeps width × height from wrapping in 32 bits.
    reference.pixels.resize(size_t{reference.width} * reference.height);
    // ORIENTATION_TOPLEFT makes row 0 the top row, as in our bitmap, so pixels compare at the same
    // x, y.
    if (!TIFFReadRGBAImageOriented(tif, reference.width, reference.height, reference.pixels.data(),
                                   ORIENTATION_TOPLEFT, 0)) {
        reference.pixels.clear();
    }
    TIFFClose(tif);
    return reference;
}

// Bilevel bitmaps hold bits, not colours, so each one is widened to black or white to compare with
// libtiff's RGBA.
TRGB PixelOf(TIEBitmap& bitmap, int x, int y) {
    if (bitmap.PixelFormat() == ie1g) {
        const uint8_t v = bitmap.Pixels_ie1g(x, y) ? 255 : 0;
        return {v, v, v};
    }
    return bitmap.Pixels_ie24RGB(x, y);
}

class TiffYardstick : public ::testing::TestWithParam<std::string> {};

TEST_P(TiffYardstick, SamePictureAsLibtiff) {
    const fs::path path = kFixtures / GetParam();
    const TReference reference = ReadWithLibtiff(path);
    ASSERT_FALSE(reference.pixels.empty());
    TTiffRead read(Load(path));
    ASSERT_FALSE(read.aborting);
    ASSERT_EQ(read.bitmap.Width(), static_cast<int>(reference.width));
    ASSERT_EQ(read.bitmap.Height(), static_cast<int>(reference.height));
    // Two JPEG decoders may round their colour conversion and upsampling differently.
    const int tolerance = GetParam().find("jpeg") != std::string::npos ? 12 : 0;
    for (uint32_t y = 0; y < reference.height; ++y) {
        for (uint32_t x = 0; x < reference.width; ++x) {
            // TIFFGetR, G and B take the channels out of libtiff's packed 32-bit value; alpha is
            // not compared.
            const uint32_t rgba = reference.pixels[size_t{y} * reference.width + x];
            const TRGB ours = PixelOf(read.bitmap, static_cast<int>(x), static_cast<int>(y));
            ASSERT_NEAR(ours.r, TIFFGetR(rgba), tolerance) << x << "," << y;
            ASSERT_NEAR(ours.g, TIFFGetG(rgba), tolerance) << x << "," << y;
            ASSERT_NEAR(ours.b, TIFFGetB(rgba), tolerance) << x << "," << y;
        }
    }
}

TEST_P(TiffYardstick, ConvertsToAJpegThroughThePipeline) {
    testing::ScratchFolder folder;
    // The fixture is copied into a scratch folder, so the conversion writes nothing beside the
    // test data.
    const fs::path source = folder.Path() / GetParam();
    fs::copy_file(kFixtures / GetParam(), source);
    const fs::path out = folder.Path() / "out";
    fs::create_directories(out);
    // The copy is converted into a 500 × 500 box; result code 0 means the conversion succeeded.
    const ResizeResult result = Resize({source.string(), out.string(), 500, 500, 0, 50});
    ASSERT_EQ(result.code, 0);
    EXPECT_TRUE(fs::exists(result.outputPath));
    // The picture is fitted into the box with its own proportions.
    const TReference reference = ReadWithLibtiff(kFixtures / GetParam());
    // Expecting width 500 for every fixture requires that no fixture is taller than it is wide.
    // The height then follows the proportions to within one pixel.
    EXPECT_EQ(result.outputWidth, 500);
    EXPECT_NEAR(result.outputHeight, 500.0 * reference.height / reference.width, 1.0);
}

TEST(TiffPipeline, MultiPageFileConvertsItsFirstPage) {
    testing::ScratchFolder folder;
    const fs::path source = folder.Path() / "two-pages.tif";
    fs::copy_file(kFixtures / "two-pages.tif", source);
    const std::string out = folder.Folder("out");
    // Folder("out") gives an output folder inside the scratch folder.
    const ResizeResult result = Resize({source.string(), out, 500, 500, 0, 50});
    ASSERT_EQ(result.code, 0);
    TMemoryStream jpeg = testing::StreamOf(Load(result.outputPath));
    TIEBitmap picture;
    TIOParamsVals params;
    TProgressRec progress;
    // The written JPEG is decoded again to see which page it shows.
    ReadJpeg(jpeg, picture, params, progress);
    ASSERT_EQ(picture.PixelFormat(), ie24RGB);
    // Page 1 is the colour pattern (red 7x, green 11y); page 2 is grey.
    const TRGB corner = picture.Pixels_ie24RGB(picture.Width() - 1, 0);
    EXPECT_GT(corner.r, 200);
    EXPECT_LT(corner.g, 60);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffYardstick, ::testing::ValuesIn(FixtureNames()),
                         [](const auto& info) {
                             // Instance names drop ".tif" and replace each character that is not a
                             // letter or digit with '_', as gtest names require. For example,
                             // "two-pages.tif" becomes "two_pages".
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace velkaro
