// The fixtures of tests/data/psd against the decodes a well-kept library made of them.
#include <gtest/gtest.h>

#include <string>

#include "formats/ioparams.h"
#include "formats/psd/psd.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/ppm_file.h"

namespace velkaro {
namespace {

TEST(PsdYardstick, FixturesDecodeAsTheReferenceDecoderDoes) {
    for (const char* name : {"grey8", "grey8_rle", "duotone8", "rgb8", "rgb8_rle", "rgba8_rle",
                             "indexed8", "rgb8_layers", "rgb8_thumbnail"}) {
        SCOPED_TRACE(name);
        // Each fixture name gives three files: name.psd to decode, name.ppm with the expected RGB
        // pixels and name.alpha.ppm with the expected alpha in its red channel.
        const std::string base = std::string(VELKARO_TEST_DATA) + "/psd/" + name;
        const testing::TPpmPicture expected = testing::ReadPpm(base + ".ppm");
        // An alpha picture of width zero means the decode must leave options.alphaMask null; any
        // other width means the mask must be there and match pixel by pixel.
        const testing::TPpmPicture alpha = testing::ReadPpm(base + ".alpha.ppm");
        ASSERT_GT(expected.width, 0);
        TMemoryStream stream = testing::StreamOf(testing::FileBytes(base + ".psd"));
        TIEBitmap bitmap;
        TIOParamsVals params;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        TPsdReadOptions options;
        ReadPsd(stream, bitmap, params, progress, options);
        ASSERT_FALSE(aborting);
        // Grey, duotone and indexed fixtures alike must come out as 24-bit RGB.
        ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
        ASSERT_EQ(bitmap.Width(), expected.width);
        ASSERT_EQ(bitmap.Height(), expected.height);
        ASSERT_EQ(options.alphaMask != nullptr, alpha.width > 0);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                // The coordinates name the first differing pixel; ASSERT returns from the whole
                // test, so fixtures after a failing one are not checked.
                ASSERT_EQ(bitmap.Pixels_ie24RGB(x, y), expected.At(x, y)) << x << "," << y;
                if (alpha.width > 0) {
                    ASSERT_EQ(options.alphaMask->Pixel(x, y), alpha.At(x, y).r) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velkaro
