// A picture of four solid quarters (red, green / blue, white) whose conversion shows at once
// whether a reader put rows and columns in the right place and kept the colours.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/platformbitmap.h"
#include "support/jpegfixtures.h"

namespace velkaro::testing {

// Top left, top right, bottom left, bottom right.
inline constexpr std::array<TRGB, 4> kQuadrantColours = {TRGB{0, 0, 255}, TRGB{0, 255, 0},
                                                         TRGB{255, 0, 0}, TRGB{255, 255, 255}};

// The colour of pixel (x, y), row 0 at the top.
inline TRGB QuadrantColour(int x, int y, int width, int height) {
    return kQuadrantColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
}

// The JPEG at `path` shows the four quarters (sampled at their centres, JPEG loss allowed).
inline void ExpectQuadrantJpeg(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    const TDecodedJpeg jpeg = DecodeJpegFixture(bytes);
    ASSERT_EQ(jpeg.components, 3);
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2 == 0 ? 1 : 3) * jpeg.width / 4;
        const int y = (q < 2 ? 1 : 3) * jpeg.height / 4;
        const uint8_t* rgb = jpeg.samples.data() + (static_cast<size_t>(y) * jpeg.width + x) * 3;
        const TRGB& want = kQuadrantColours[q];
        EXPECT_NEAR(rgb[0], want.r, 24) << path << " quarter " << q;
        EXPECT_NEAR(rgb[1], want.g, 24) << path << " quarter " << q;
        EXPECT_NEAR(rgb[2], want.b, 24) << path << " quarter " << q;
    }
}

}  // namespace velkaro::testing
