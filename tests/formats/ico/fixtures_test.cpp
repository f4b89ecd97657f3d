// Icons made by Pillow and netpbm, against the pixels Pillow decodes from them
// (tests/data/ico/make_fixtures.py). Transparent pixels are compared by their alpha only:
// the readers paint them in the background colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/ico/ico.h"
#include "support/byte_stream.h"
#include "support/reader_run.h"

namespace velkaro {
namespace {

using testing::FileBytes;
using testing::TReaderRun;

uint8_t AlphaAt(const TReaderRun& run, int x, int y) {
    if (run.mask) return run.mask->Pixel(x, y);
    if (run.bitmap.HasAlphaChannel()) return run.bitmap.Alpha(x, y);
    return 255;
}

TEST(IcoFixtures, DecodeAsTheYardstickDoes) {
    const struct {
        const char* name;
        int32_t index;
        int size;
    } cases[] = {
        {"png256.ico", 2, 256},  // a PNG-compressed entry, the last of three
        {"bmp8.ico", 0, 32},
        {"bmp4.ico", 0, 32},
        {"bmp1.ico", 0, 16},
    };
    const std::string folder = VELKARO_TEST_DATA "/ico/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.params.IconIndex = c.index;
        run.Read(ReadIco, FileBytes(folder + c.name));
        ASSERT_FALSE(run.aborting);
        ASSERT_EQ(run.bitmap.Width(), c.size);
        ASSERT_EQ(run.bitmap.Height(), c.size);
        const std::vector<uint8_t> expected = FileBytes(folder + c.name + ".rgba");
        ASSERT_EQ(expected.size(), size_t{4} * c.size * c.size);
        int transparent = 0;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                const uint8_t* want = &expected[4 * (size_t{1} * y * c.size + x)];
                const uint8_t alpha = AlphaAt(run, x, y);
                ASSERT_EQ(alpha, want[3]) << x << "," << y;
                if (alpha == 0) {
                    ++transparent;
                    continue;
                }
                const TRGB pixel = run.Colour(x, y);
                ASSERT_EQ((std::vector<uint8_t>{pixel.r, pixel.g, pixel.b}),
                          (std::vector<uint8_t>{want[0], want[1], want[2]}))
                    << x << "," << y;
            }
        }
        EXPECT_EQ(transparent, c.size * c.size / 16);  // the top-left corner
    }
}

}  // namespace
}  // namespace velkaro
