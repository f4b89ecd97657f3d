// PNG fixtures written with libpng directly, independent of the library's reader.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkaro::testing {

struct TPngFixture {
    uint32_t width = 4;
    uint32_t height = 4;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;  // packed as the file stores them
    std::vector<png_color> palette;
    std::vector<uint8_t> transAlpha;
    std::optional<png_color_16> background;
    std::optional<std::array<uint32_t, 3>> physical;  // x, y, unit
    std::vector<std::pair<std::string, std::string>> textBefore, textAfter;
    size_t idatBytes = 8192;  // image data per IDAT chunk
};

std::vector<uint8_t> EncodePng(TPngFixture f);

}  // namespace velkaro::testing
