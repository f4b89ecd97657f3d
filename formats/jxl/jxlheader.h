// What a JPEG XL file says before any pixel is decoded: sizes, samples, colour profile, frames
// and its metadata boxes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velkaro {

struct TJxlHeader {
    int32_t width = 0;  // as displayed, after the orientation
    int32_t height = 0;
    int32_t bitsPerSample = 0;
    bool alpha = false;
    int32_t frames = 0;      // displayed frames
    bool sized = false;      // the sizes and samples above were read
    bool decodable = false;  // read to its end, or at least to its first frame
    bool recompressedJpeg = false;
    std::vector<uint8_t> iccProfile;  // of the decoded pixels; empty for plain sRGB
    std::vector<uint8_t> exif;        // the Exif box: an offset, then the TIFF structure
    std::vector<uint8_t> xmp;
};

// Reads everything but the pixels of `file`, as far as libjxl gets (see `sized` and
// `decodable`).
void ReadJxlHeader(std::span<const uint8_t> file, TJxlHeader& header);

}  // namespace velkaro
