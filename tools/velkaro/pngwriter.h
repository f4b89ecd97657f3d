// Writing 8-bit RGB or RGBA rows to a PNG file through libpng.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velkaro::cli {

// Fills `row` (width × (alpha ? 4 : 3) bytes, R,G,B[,A]) for row `y`, top to bottom.
using PngRowSource = std::function<void(int32_t y, uint8_t* row)>;

// Writes the picture to `path` through a temporary file in the same folder that is renamed
// over `path` once complete. Returns an error text, empty on success.
std::string WritePng(const std::string& path, int32_t width, int32_t height, bool alpha,
                     const PngRowSource& rows);

}  // namespace velkaro::cli
