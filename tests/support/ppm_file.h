// Binary RGB portable pixmaps (P6, maximum 255), the form the fixture scripts write a
// yardstick decode in.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "image/vazadirer.h"

namespace velkaro::testing {

struct TPpmPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top first, red, green, blue

    TRGB At(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return TRGB{p[2], p[1], p[0]};
    }
};

// Empty (width 0) when the file is missing or not such a pixmap.
inline TPpmPicture ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    TPpmPicture picture;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();  // the one white-space byte before the samples
    if (!in || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0)
        return {};
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()),
            static_cast<std::streamsize>(picture.rgb.size()));
    return in ? picture : TPpmPicture{};
}

// The decoded pixel (x, y) of `bitmap` as a colour: ie1g white or black, ie24RGB as stored.
inline TRGB DecodedColour(const TIEBitmap& bitmap, int x, int y) {
    if (bitmap.PixelFormat() == ie1g) {
        return bitmap.Pixels_ie1g(x, y) ? TRGB{255, 255, 255} : TRGB{0, 0, 0};
    }
    return bitmap.Pixels_ie24RGB(x, y);
}

}  // namespace velkaro::testing
