// JPEG fixtures made and inspected with the codec directly, independent of the library's
// reader and writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "image/vazadirer.h"

namespace velkaro::testing {

struct TJpegSegment {
    uint8_t marker = 0;
    std::vector<uint8_t> data;  // without marker and length bytes
};

// How to encode a fixture. Samples are handed to the codec as `inputColorSpace` with
// `components` samples per pixel, from `sample(x, y, component)`.
struct TJpegFixtureSpec {
    int width = 16;
    int height = 16;
    int components = 3;
    J_COLOR_SPACE inputColorSpace = JCS_RGB;
    J_COLOR_SPACE fileColorSpace = JCS_YCbCr;
    int quality = 80;
    bool progressive = false;
    bool writeJfif = true;  // when the colour space writes one by default
    uint8_t densityUnit = 1;
    uint16_t xDensity = 300;
    uint16_t yDensity = 300;
    int lumaH = 2, lumaV = 2;           // YCbCr only
    std::vector<TJpegSegment> markers;  // written after the codec's own header segments
    std::function<uint8_t(int x, int y, int component)> sample;
    int restartRows = 0;  // a restart marker after every this many rows of blocks; 0: none
};

// A smooth, distinct pattern (x, y and component all matter).
uint8_t PatternSample(int x, int y, int component);

std::vector<uint8_t> EncodeJpegFixture(const TJpegFixtureSpec& spec);

// The segments from SOI up to and including the first SOS (the SOS data exclude the scan).
std::vector<TJpegSegment> ListJpegSegments(const std::vector<uint8_t>& jpeg);

struct TDecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;  // of the output
    J_COLOR_SPACE fileColorSpace = JCS_UNKNOWN;
    bool progressive = false;
    std::vector<uint8_t> samples;  // rows top first, as the codec delivers them
};

// Decodes with the codec's defaults (RGB out for YCbCr, CMYK as stored, grey as grey).
TDecodedJpeg DecodeJpegFixture(const std::vector<uint8_t>& jpeg);

// An ie24RGB buffer whose pixel (x, y) holds red, green, blue = PatternSample(x, y, 0..2).
std::unique_ptr<TIEBitmap> MakePatternBitmap(int width, int height);

// Every row's pixel bytes (without row padding), top row first.
std::vector<uint8_t> BitmapBytes(TIEBitmap& bitmap);

}  // namespace velkaro::testing
