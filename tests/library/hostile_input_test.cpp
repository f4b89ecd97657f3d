// Files that declare more than they hold end the request quickly: a declared size is refused
// before anything is allocated, and repeated structures are bounded or cheap to pass over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/gif/gif.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegscanlimit.h"
#include "formats/png/png.h"
#include "formats/tiff/tiff.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"
#include "support/allocation_meter.h"
#include "support/hostile_files.h"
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

class TCountingStream : public TMemoryStream {
  public:
    explicit TCountingStream(const TBytes& bytes) {
        TMemoryStream::Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        SetPosition(0);
    }
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t got = TMemoryStream::Read(buffer, count);
        bytesRead += got;
        return got;
    }
    int64_t bytesRead = 0;
};

// What a reader did with a file held in memory: the bytes it read from its stream, the bytes
// it allocated and the rows it reported done. Work that grows with the square of a
// structure's count shows in one of them, where a test bounded by the result code alone would
// only wait for it.
struct TReadWork {
    template <typename Reader>
    TReadWork(const TBytes& bytes, Reader read) {
        TCountingStream stream(bytes);
        TIEBitmap bitmap;
        TProgressRec progress;
        progress.Aborting = &aborting;
        const int64_t before = testing::AllocatedBytes();
        read(stream, bitmap, params, progress);
        bytesAllocated = testing::AllocatedBytes() - before;
        bytesRead = stream.bytesRead;
        rows = progress.val;
    }

    TIOParamsVals params;
    bool aborting = false;
    int64_t bytesRead = 0;
    int64_t bytesAllocated = 0;
    int32_t rows = 0;
};

// Each byte of the file once, give or take a codec's input buffer.
constexpr int64_t kReadSlack = 64 << 10;
// Far more than a reader keeps for one strip, frame or chunk; far less than a copy of a table
// of all of them.
constexpr int64_t kAllocationPerStructure = 1024;

TEST_F(HostileInput, ProgressiveJpegScansAreBounded) {
    // Scans without data cost a pass over every block each; a bounded count keeps a
    // tiny file from costing seconds.
    const ResizeResult atLimit =
        Convert("at.jpg", testing::JpegDeclaring(2048, 2048, 64, /*progressive=*/true));
    EXPECT_EQ(atLimit.code, 0);
    const TBytes beyond = testing::JpegDeclaring(2048, 2048, 3000, /*progressive=*/true);
    const ResizeResult refused = Convert("beyond.jpg", beyond);
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(refused.sizeRefusal.kind, TSizeRefusalKind::None);  // refused for its scans

    // The codec warns once for each of these scans (its data end at the next marker): the
    // count says how many it passed over before giving up, not merely that it did.
    const auto readJpeg = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                             TProgressRec& progress) {
        ReadJpeg(stream, bitmap, params, progress);
    };
    const TReadWork atLimitRead(testing::JpegDeclaring(2048, 2048, 64, /*progressive=*/true),
                                readJpeg);
    EXPECT_EQ(atLimitRead.params.JpegWarningCount, 64);
    const TReadWork beyondRead(beyond, readJpeg);
    EXPECT_TRUE(beyondRead.aborting);
    EXPECT_LE(beyondRead.params.JpegWarningCount, kMaxJpegScans);
}

TEST_F(HostileInput, ManyTinyGifFramesAreWalkedThrough) {
    constexpr int kFrames = 200'000;
    const TBytes gif = testing::GifDeclaring(2, 2, kFrames);
    EXPECT_EQ(Convert("frames.gif", gif).code, 0);
    const TReadWork work(
        gif, [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
            TIEReadOptions options;
            ReadGif(stream, bitmap, params, progress, options);
        });
    EXPECT_FALSE(work.aborting);
    EXPECT_EQ(work.params.ImageCount(), kFrames);
    EXPECT_LE(work.bytesRead, static_cast<int64_t>(gif.size()) + kReadSlack);
    EXPECT_LE(work.bytesAllocated, kFrames * kAllocationPerStructure);
}

TEST_F(HostileInput, ManyTiffStripsAreReadOnce) {
    // Each strip once: work that grows with the square of the strip count never finishes.
    constexpr int kStrips = 300'000;
    const TBytes tiff = testing::TiffDeclaring(1, kStrips, kStrips);
    EXPECT_EQ(Convert("strips.tif", tiff).code, 0);
    const TReadWork work(tiff, [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                  TProgressRec& progress) {
        TTiffReadOptions options;
        ReadTiff(stream, bitmap, params, progress, options);
    });
    EXPECT_FALSE(work.aborting);
    EXPECT_EQ(work.rows, kStrips);  // rows converted, one a strip
    EXPECT_LE(work.bytesRead, static_cast<int64_t>(tiff.size()) + kReadSlack);
    EXPECT_LE(work.bytesAllocated, kStrips * kAllocationPerStructure);
}

TEST_F(HostileInput, ManyCompressedPngTextsAreNotAllInflated) {
    constexpr int kTexts = 500;
    constexpr int64_t kInflated = 4'000'000;
    const TBytes png = testing::PngDeclaring(8, 8, testing::PngCompressedTexts(kTexts, kInflated));
    const TReadWork work(
        png, [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
            TIEReadOptions options;
            ReadPng(stream, bitmap, params, progress, options);
        });
    EXPECT_GT(work.params.PngTextKeys.size(), 0u);
    EXPECT_LE(work.params.PngTextKeys.size(), 32u);
    EXPECT_LE(work.bytesRead, static_cast<int64_t>(png.size()) + kReadSlack);
    // At most the 32 texts kept, each inflated once, and the codec's own blocks: texts
    // inflated and then dropped would show here.
    EXPECT_LE(work.bytesAllocated, 40 * kInflated);
    EXPECT_EQ(Convert("texts.png", png).code, 0);
}

}  // namespace
}  // namespace velkaro
