// A tiny made-up picture format for driving the load frames without a real decoder: "VKT",
// then width, height, horizontal and vertical resolution (two bytes each, little-endian),
// then width × height pixels of three bytes (blue, green, red), rows from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "formats/ioparams.h"
#include "formats/streams.h"
#include "image/vazadirer.h"

namespace velkaro::testing {

inline constexpr int kTestPictureHeaderSize = 11;

// `rows` limits the pixel rows written (negative: all), to make a file that breaks off.
inline std::vector<uint8_t> MakeTestPicture(uint16_t width, uint16_t height, uint16_t dpiX,
                                            uint16_t dpiY, int rows = -1) {
    std::vector<uint8_t> bytes = {'V', 'K', 'T'};
    for (const uint16_t value : {width, height, dpiX, dpiY}) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    const int64_t pixelBytes = int64_t{width} * (rows < 0 ? height : rows) * 3;
    for (int64_t i = 0; i < pixelBytes; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    return bytes;
}

// Reads a test picture into `bitmap` and `params`; stops with the abort flag set on a bad
// header or short data, and after `stopAfterRows` rows when that is not negative.
inline void DecodeTestPicture(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                              TProgressRec& progress, int stopAfterRows = -1) {
    uint8_t header[kTestPictureHeaderSize] = {};
    if (stream.Read(header, kTestPictureHeaderSize) != kTestPictureHeaderSize || header[0] != 'V' ||
        header[1] != 'K' || header[2] != 'T') {
        *progress.Aborting = true;
        return;
    }
    const auto field = [&](int index) {
        return header[3 + 2 * index] | header[4 + 2 * index] << 8;
    };
    const int width = field(0);
    const int height = field(1);
    params.SetDpiX(field(2));
    params.SetDpiY(field(3));
    if (!bitmap.Allocate(width, height, ie24RGB)) {
        *progress.Aborting = true;
        return;
    }
    params.Width = width;
    params.Height = height;
    progress.per1 = 100.0 / height;
    for (int row = 0; row < height; ++row) {
        if (row == stopAfterRows || stream.Read(bitmap.ScanRow(row), width * 3) != width * 3) {
            *progress.Aborting = true;
            return;
        }
        progress.Report(row + 1);
    }
}

}  // namespace velkaro::testing
