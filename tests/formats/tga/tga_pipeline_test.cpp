// Targa files of every extension through the whole conversion.
#include <gtest/gtest.h>

#include "library/uDLL.h"
#include "support/quadrant_picture.h"
#include "support/scratch_folder.h"
#include "support/tga_files.h"

namespace velkaro {
namespace {

// One generated Targa file: bits per pixel, descriptor byte, and whether the pixel data uses
// run-length coding.
struct PipelineCase {
    const char* fileName;
    uint8_t depth;
    uint8_t descriptor;
    bool runLength;
};

TEST(TgaPipeline, EveryExtensionConvertsToItsPicture) {
    // Each case uses a different extension, in mixed letter case, with depths 16, 24 and 32, both
    // with and without runs.
    const PipelineCase cases[] = {
        {"bottomup.tga", 24, 0x00, false}, {"topdown_runs.TARGA", 24, 0x20, true},
        {"mirrored.vda", 32, 0x10, false}, {"mirrored_topdown.icb", 32, 0x30, true},
        {"sixteen.vst", 16, 0x00, true},   {"sixteen_mirrored.pix", 16, 0x30, false},
    };
    testing::ScratchFolder folder;
    const std::string out = folder.Folder("out");
    for (const PipelineCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string source =
            folder.Write(std::string("in/") + c.fileName,
                         testing::TgaPicture(40, 20, c.depth, c.descriptor, c.runLength,
                                             testing::QuadrantColour));
        // The 40×20 source comes out 100×50, both sides scaled by 2.5, which keeps the 2:1 aspect.
        const ResizeResult result = Resize({source, out, 100, 100, 0, 20});
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(result.outputWidth, 100);
        EXPECT_EQ(result.outputHeight, 50);
        // The output must show the quadrant colours of the source, whatever pixel layout or coding
        // the file used.
        testing::ExpectQuadrantJpeg(result.outputPath);
    }
}

}  // namespace
}  // namespace velkaro
