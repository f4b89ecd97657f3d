// PCX and DCX files through the whole conversion.
#include <gtest/gtest.h>

#include "library/uDLL.h"
#include "support/pcx_files.h"
#include "support/quadrant_picture.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

// A 40 × 20 quadrant picture fitted into 100 × 100 keeps its 2:1 shape, so the output is 100 × 50.
// The DCX, whose chosen page is that same picture, must give the same result.
TEST(PcxPipeline, PcxAndDcxFilesConvertToTheirPicture) {
    testing::ScratchFolder folder;
    const std::vector<uint8_t> quadrants = testing::TrueColourPcx(40, 20, testing::QuadrantColour);
    // An all-black 8 × 8 page, so a DCX read that picked the wrong page would fail the quadrant
    // check.
    const std::vector<uint8_t> other = testing::TrueColourPcx(8, 8, [](int, int, int, int) {
        return TRGB{0, 0, 0};
    });
    const std::string pcx = folder.Write("in/quarters.PCX", quadrants);
    // The DCX shows its first page: the quarters.
    const std::string dcx =
        folder.Write("in/pages.dcx", testing::DcxBytes({other, quadrants}, {1, 0}));
    const std::string out = folder.Folder("out");
    for (const std::string& source : {pcx, dcx}) {
        SCOPED_TRACE(source);
        const ResizeResult result = Resize({source, out, 100, 100, 0, 20});
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(result.outputWidth, 100);
        EXPECT_EQ(result.outputHeight, 50);
        testing::ExpectQuadrantJpeg(result.outputPath);
    }
}

}  // namespace
}  // namespace velkaro
