// Photoshop files through the whole conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/uDLL.h"
#include "support/psd_files.h"
#include "support/quadrant_picture.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

// Fitting the 40 × 20 picture into the 100 × 100 box of the Resize call below keeps its shape,
// giving the 100 × 50 output checked there.
constexpr int kWidth = 40;
constexpr int kHeight = 20;

// One plane per channel of the quadrant picture: red, green, blue samples, or indices into
// the quadrant colours; 16-bit samples repeat the byte.
std::vector<std::vector<uint8_t>> QuadrantPlanes(int channels, int bytesPerSample) {
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const TRGB colour = testing::QuadrantColour(x, y, kWidth, kHeight);
                // A single channel holds an index from 0 to 3: 2 for the bottom half plus 1 for
                // the right half.
                const uint8_t value = channels == 1
                                          ? static_cast<uint8_t>((y >= kHeight / 2 ? 2 : 0) +
                                                                 (x >= kWidth / 2 ? 1 : 0))
                                          : (c == 0   ? colour.r
                                             : c == 1 ? colour.g
                                                      : colour.b);
                for (int i = 0; i < bytesPerSample; ++i) planes[c].push_back(value);
            }
        }
    }
    return planes;
}

// 768 bytes in three planes of 256 (all reds, then greens, then blues); only entries 0–3 are
// filled, one for each quadrant colour.
std::vector<uint8_t> QuadrantPalette() {
    std::vector<uint8_t> table(768, 0);
    for (int i = 0; i < 4; ++i) {
        table[i] = testing::kQuadrantColours[i].r;
        table[256 + i] = testing::kQuadrantColours[i].g;
        table[512 + i] = testing::kQuadrantColours[i].b;
    }
    return table;
}

// Rows are emitted channel by channel (all red rows, then green, then blue), each written as a
// single literal run.
std::vector<uint8_t> RunLengthQuadrants() {
    std::vector<std::vector<uint8_t>> rows;
    for (const std::vector<uint8_t>& plane : QuadrantPlanes(3, 1)) {
        for (int y = 0; y < kHeight; ++y) {
            rows.push_back(testing::LiteralRow(std::vector<uint8_t>(
                plane.begin() + y * kWidth, plane.begin() + (y + 1) * kWidth)));
        }
    }
    return testing::RunLengthImage(rows);
}

TEST(PsdPipeline, DocumentsConvertToTheirPicture) {
    // Every other field of the spec keeps its default.
    const testing::TPsdSpec rgb{.width = kWidth, .height = kHeight};
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"rgb_rle.psd", testing::PsdBytes(rgb, RunLengthQuadrants())},
        {"rgb16.psd", testing::PsdBytes({.width = kWidth, .height = kHeight, .depth = 16},
                                        testing::RawImage(QuadrantPlanes(3, 2)))},
        {"indexed.PSD", testing::PsdBytes({.channels = 1,
                                           .width = kWidth,
                                           .height = kHeight,
                                           .mode = 2,
                                           .colourData = QuadrantPalette()},
                                          testing::RawImage(QuadrantPlanes(1, 1)))},
    };
    testing::ScratchFolder folder;
    const std::string out = folder.Folder("out");
    // The upper-case ".PSD" extension is converted like the lower-case ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder.Write(std::string("in/") + c.name, c.file);
        // The result must be 100 × 50 and show the four quadrant colours.
        const ResizeResult result = Resize({source, out, 100, 100, 0, 20});
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(result.outputWidth, 100);
        EXPECT_EQ(result.outputHeight, 50);
        testing::ExpectQuadrantJpeg(result.outputPath);
    }
}

}  // namespace
}  // namespace velkaro
