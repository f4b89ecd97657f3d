// Icons and cursors through the loader and the whole conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/radidario.h"
#include "formats/filetypes.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"
#include "support/byte_stream.h"
#include "support/icon_builder.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::BuildIcon;
using testing::TIconImageSpec;

// 40 × 40, 24 bits: the left half red, the right half blue.
TIconImageSpec Halves() {
    TIconImageSpec spec;
    spec.entryWidth = spec.entryHeight = 40;
    spec.headerWidth = 40;
    spec.headerHeight = 80;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool left = x < 20;
            // Pixel bytes are stored blue, green, red, so the left half writes 0, 0, 255 for red
            // and the right half 255, 0, 0 for blue.
            spec.colourRows.insert(spec.colourRows.end(), {static_cast<uint8_t>(left ? 0 : 255), 0,
                                                           static_cast<uint8_t>(left ? 255 : 0)});
        }
    }
    return spec;
}

// Each channel may differ by up to 23, which absorbs JPEG loss and scaling.
bool Near(TRGB got, TRGB want) {
    return std::abs(got.r - want.r) < 24 && std::abs(got.g - want.g) < 24 &&
           std::abs(got.b - want.b) < 24;
}

TEST(IcoPipeline, IconsAndCursorsBecomeTheRightJpeg) {
    testing::ScratchFolder folder;
    const std::string out = folder.Folder("out");
    const TRGB red{0, 0, 255}, blue{255, 0, 0};
    for (const char* name : {"pic.ico", "pic.cur"}) {
        SCOPED_TRACE(name);
        // File type 1 in the icon header marks an icon, and 2 marks a cursor.
        const uint16_t type = std::string(name).ends_with(".cur") ? 2 : 1;
        const std::string source =
            folder.Write(std::string("in/") + name, BuildIcon(type, {Halves()}));
        const ResizeResult result = Resize({source, out, 200, 200, 0, 20});
        ASSERT_EQ(result.code, 0);
        EXPECT_EQ(result.outputWidth, 200);
        EXPECT_EQ(result.outputHeight, 200);
        TRadidArIO jpeg;
        jpeg.LoadFromFile(result.outputPath);
        ASSERT_FALSE(jpeg.Aborting);
        // The 40 × 40 source is scaled five times to 200 × 200, so x = 40 and x = 160 sample
        // source columns 8 and 32, well away from the colour seam at x = 100.
        EXPECT_TRUE(Near(jpeg.IEBitmap()->Pixels_ie24RGB(40, 100), red));
        EXPECT_TRUE(Near(jpeg.IEBitmap()->Pixels_ie24RGB(160, 100), blue));
    }
    // An icon of PNG-compressed entries.
    const std::string png =
        folder.Write("in/large.ico", testing::FileBytes(VELKARO_TEST_DATA "/ico/png256.ico"));
    // An icon with PNG-compressed entries goes through the same Resize path and must also give a
    // 200-pixel-wide result.
    const ResizeResult result = Resize({png, out, 200, 200, 0, 20});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.outputWidth, 200);
}

TEST(IcoLoader, CursorAlwaysHasAlphaAndIconOnlyWhenTransparent) {
    testing::ScratchFolder folder;
    for (const char* name : {"pic.ico", "pic.cur"}) {
        SCOPED_TRACE(name);
        const bool cursor = std::string(name).ends_with(".cur");
        TRadidArIO io;
        io.LoadFromFile(folder.Write(name, BuildIcon(cursor ? 2 : 1, {Halves()})));
        ASSERT_FALSE(io.Aborting);
        EXPECT_EQ(io.Params().FileType, cursor ? ioCUR : ioICO);
        // Halves has no transparent pixels, so only the cursor ends with an alpha channel, because
        // the cursor reader always builds a mask.
        EXPECT_EQ(io.IEBitmap()->HasAlphaChannel(), cursor);
    }
}

TEST(IcoLoader, IconFileHoldingABmpLoadsAsAnIcon) {
    // A 1 × 1 BMP of 24 bits.
    std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    // The file header above states 58 bytes in all and pixels at offset 54: 14 file-header bytes,
    // 40 info-header bytes, and one row of 3 pixel bytes plus 1 padding byte.
    TIconImageSpec info;
    info.headerWidth = 1;
    // A plain BMP height of 1, not doubled as it would be in an icon entry.
    info.headerHeight = 1;
    info.colourRows = {10, 20, 30, 0};
    const std::vector<uint8_t> dib = testing::IconImageData(info);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    testing::ScratchFolder folder;
    TRadidArIO io;
    io.LoadFromFile(folder.Write("bitmap.ico", bmp));
    ASSERT_FALSE(io.Aborting);
    // The content is a BMP, yet loaded from an .ico name it reports ioICO and its single pixel
    // reads back.
    EXPECT_EQ(io.Params().FileType, ioICO);
    EXPECT_EQ(io.IEBitmap()->Pixels_ie24RGB(0, 0), (TRGB{10, 20, 30}));
}

TEST(IcoLoader, IndexOutsideTheDirectoryFailsAndKeepsThePicture) {
    testing::ScratchFolder folder;
    TRadidArIO io;
    io.LoadFromFile(folder.Write("first.ico", BuildIcon(1, {Halves()})));
    ASSERT_FALSE(io.Aborting);
    // IconIndex persists across loads on the same object, so the second load asks for entry 3 of a
    // two-entry directory.
    io.Params().IconIndex = 3;
    io.LoadFromFile(folder.Write("second.ico", BuildIcon(1, {Halves(), Halves()})));
    EXPECT_TRUE(io.Aborting);
    // The 40-pixel-wide picture from the first load is still there after the failed second load.
    EXPECT_EQ(io.IEBitmap()->Width(), 40);
}

}  // namespace
}  // namespace velkaro
