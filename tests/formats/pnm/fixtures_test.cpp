// Anymaps and wireless bitmaps made by netpbm and Pillow, against the pixels Pillow (or
// netpbm) decodes from them (tests/data/pnm/make_fixtures.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/pnm/pnm.h"
#include "support/byte_stream.h"
#include "support/reader_run.h"

namespace velkaro {
namespace {

using testing::FileBytes;
using testing::TReaderRun;

// Each fixture is a 7 × 5 picture with a companion ".rgb" file of 105 bytes (7 · 5 · 3) holding
// the reference decoder's output as red, green, blue per pixel in row order.
TEST(PnmFixtures, DecodeAsTheYardstickDoes) {
    const struct {
        const char* name;
        testing::TReaderFunction read;
    } cases[] = {
        {"colour.ppm", ReadPxm},       {"colour_plain.ppm", ReadPxm}, {"colour_15.ppm", ReadPxm},
        {"colour_16bit.ppm", ReadPxm}, {"grey.pgm", ReadPxm},         {"grey_plain.pgm", ReadPxm},
        {"grey_16bit.pgm", ReadPxm},   {"bits.pbm", ReadPxm},         {"bits_plain.pbm", ReadPxm},
        {"bits.wbmp", ReadWbmp},
    };
    const std::string folder = VELKARO_TEST_DATA "/pnm/";
    // SCOPED_TRACE names the fixture in any failure message, but an ASSERT failure still ends the
    // whole test rather than just this fixture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderRun run;
        run.Read(c.read, FileBytes(folder + c.name));
        ASSERT_FALSE(run.aborting);
        ASSERT_EQ(run.bitmap.Width(), 7);
        ASSERT_EQ(run.bitmap.Height(), 5);
        const std::vector<uint8_t> expected = FileBytes(folder + c.name + ".rgb");
        ASSERT_EQ(expected.size(), 7u * 5u * 3u);
        std::vector<uint8_t> decoded;
        // Rows outer and columns inner, so the rebuilt bytes line up with the .rgb file's order.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const TRGB pixel = run.Colour(x, y);
                decoded.insert(decoded.end(), {pixel.r, pixel.g, pixel.b});
            }
        }
        // EXPECT rather than ASSERT, so a pixel mismatch is reported for this fixture and the loop
        // goes on to the next.
        EXPECT_EQ(decoded, expected);
    }
}

}  // namespace
}  // namespace velkaro
