// Files that declare more than they hold end the request quickly: a declared size is refused
// before anything is allocated, and repeated structures are bounded or cheap to pass over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/png/png.h"
#include "formats/toolkit/sizelimit.h"
#include "library/uDLL.h"
#include "support/hostile_files.h"
#include "support/reader_run.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::TBytes;

class HostileInput : public ::testing::Test {
  protected:
    void TearDown() override { SetPixelCeiling(kDefaultPixelCeiling); }

    ResizeResult Convert(const std::string& name, const TBytes& bytes) {
        const std::string source = folder.Write("in/" + name, bytes);
        return Resize({source, folder.Folder("out"), 500, 500, 0, 50});
    }

    testing::ScratchFolder folder;
};

struct TDeclaredCase {
    const char* name;
    TBytes (*build)(uint32_t width, uint32_t height);
};

// Every reader's way of declaring a size, one file name each.
const TDeclaredCase kDeclaredCases[] = {
    {"p.png", [](uint32_t w, uint32_t h) { return testing::PngDeclaring(w, h); }},
    {"p.bmp", [](uint32_t w, uint32_t h) { return testing::BmpDeclaring(w, h); }},
    {"p.jpg",
     [](uint32_t w, uint32_t h) {
         return testing::JpegDeclaring(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
     }},
    {"p.gif",
     [](uint32_t w, uint32_t h) {
         return testing::GifDeclaring(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
     }},
    {"p.tif", [](uint32_t w, uint32_t h) { return testing::TiffDeclaring(w, h); }},
    {"p.pcx",
     [](uint32_t w, uint32_t h) {
         return testing::PcxDeclaring(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
     }},
    {"p.tga",
     [](uint32_t w, uint32_t h) {
         return testing::TgaDeclaring(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
     }},
    {"p.ico",
     [](uint32_t w, uint32_t h) { return testing::IconHolding(testing::PngDeclaring(w, h)); }},
    {"p.pgm", [](uint32_t w, uint32_t h) { return testing::PgmDeclaring(w, h); }},
    {"p.wbmp", [](uint32_t w, uint32_t h) { return testing::WbmpDeclaring(w, h); }},
};

class DeclaredSize : public HostileInput, public ::testing::WithParamInterface<TDeclaredCase> {};

TEST_P(DeclaredSize, OverTheCeilingIsRefusedWithItsReason) {
    const ResizeResult result = Convert(GetParam().name, GetParam().build(65000, 65000));
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.sizeRefusal.kind, TSizeRefusalKind::OverPixelCeiling);
    EXPECT_EQ(result.sizeRefusal.pixels, int64_t{65000} * 65000);
}

TEST_P(DeclaredSize, UnderTheCeilingButBeyondTheDataIsRefused) {
    // 144 megapixels: under the ceiling, above what any reader believes of a tiny file.
    const ResizeResult result = Convert(GetParam().name, GetParam().build(12000, 12000));
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.sizeRefusal.kind, TSizeRefusalKind::BeyondFileData);
}

TEST_P(DeclaredSize, ALoweredCeilingRefusesSmallPictures) {
    const TBytes bytes = GetParam().build(200, 100);
    SetPixelCeiling(200 * 100 - 1);
    const ResizeResult refused = Convert(GetParam().name, bytes);
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(refused.sizeRefusal.kind, TSizeRefusalKind::OverPixelCeiling);
    EXPECT_EQ(refused.sizeRefusal.pixels, 200 * 100);

    SetPixelCeiling(200 * 100);
    const ResizeResult loaded = Convert(GetParam().name, bytes);
    EXPECT_EQ(loaded.sizeRefusal.kind, TSizeRefusalKind::None);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, DeclaredSize, ::testing::ValuesIn(kDeclaredCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(name.find('.') + 1);
                         });

TEST_F(HostileInput, ProgressiveJpegScansAreBounded) {
    // Scans without data cost a pass over every block each; a bounded count keeps a
    // tiny file from costing seconds.
    const ResizeResult atLimit =
        Convert("at.jpg", testing::JpegDeclaring(2048, 2048, 64, /*progressive=*/true));
    EXPECT_EQ(atLimit.code, 0);
    const ResizeResult beyond =
        Convert("beyond.jpg", testing::JpegDeclaring(2048, 2048, 3000, /*progressive=*/true));
    EXPECT_EQ(beyond.code, 3);
    EXPECT_EQ(beyond.sizeRefusal.kind, TSizeRefusalKind::None);  // refused for its scans
}

TEST_F(HostileInput, ManyTinyGifFramesAreWalkedThrough) {
    EXPECT_EQ(Convert("frames.gif", testing::GifDeclaring(2, 2, 200'000)).code, 0);
}

TEST_F(HostileInput, ManyTiffStripsAreReadOnce) {
    // Each strip once: work that grows with the square of the strip count never finishes.
    EXPECT_EQ(Convert("strips.tif", testing::TiffDeclaring(1, 300'000, 300'000)).code, 0);
}

TEST_F(HostileInput, ManyCompressedPngTextsAreNotAllInflated) {
    const TBytes png = testing::PngDeclaring(8, 8, testing::PngCompressedTexts(500, 4'000'000));
    testing::TReaderRun run;
    run.Read(ReadPng, png);
    EXPECT_GT(run.params.PngTextKeys.size(), 0u);
    EXPECT_LE(run.params.PngTextKeys.size(), 32u);
    EXPECT_EQ(Convert("texts.png", png).code, 0);
}

}  // namespace
}  // namespace velkaro
