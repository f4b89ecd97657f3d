// The stages of a JPEG compression that do not depend on the quality: colour conversion,
// down-sampling and the accurate integer forward DCT, with the codec's own arithmetic and
// edge padding. Done once, they leave each quality only quantisation and entropy coding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/jpeg/jpegcodec.h"

namespace velkaro {

class TIEBitmap;
struct TProgressRec;

// One component's DCT blocks, unquantised and scaled up by 8 as the codec's DCT leaves them:
// 64 coefficients per block in natural order, rows of blocks from the top. Only the blocks
// that hold picture samples; the codec adds the padding blocks of partial MCUs itself.
struct TJpegDctComponent {
    int32_t widthInBlocks = 0;
    int32_t heightInBlocks = 0;
    std::vector<int16_t> coefficients;

    const int16_t* Block(int32_t row, int32_t column) const {
        return coefficients.data() + (static_cast<size_t>(row) * widthInBlocks + column) * 64;
    }
    int16_t* Block(int32_t row, int32_t column) {
        return coefficients.data() + (static_cast<size_t>(row) * widthInBlocks + column) * 64;
    }
};

// True when TransformForJpeg reproduces what the codec would do with `configured` (a
// compressor with its settings applied): the accurate integer DCT, no smoothing, colour
// conversion from B,G,R or CMYK rows, and samplings of 1:1, 2:1 or 2:2 to the largest.
bool CanTransformForJpeg(const jpeg_compress_struct& configured);

// The DCT blocks of every component of `source` (ie24RGB) under the settings of
// `configured`, which CanTransformForJpeg accepts. Progress is reported per row of blocks;
// nothing when the work is aborted.
std::optional<std::vector<TJpegDctComponent>> TransformForJpeg(
    TIEBitmap& source, const jpeg_compress_struct& configured, TProgressRec& progress);

}  // namespace velkaro
