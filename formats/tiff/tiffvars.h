// The decoding state of one TIFF page: the tags that steer its decoding, read from its
// directory, and what the reader hands the row converter besides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/lzwhooks.h"
#include "formats/toolkit/endian.h"
#include "image/platformbitmap.h"

namespace velkaro {

class TIEMask;
class TIOParamsVals;

// Compression tag values.
enum TTiffCompression : int32_t {
    tcNone = 1,
    tcCcittHuffman = 2,
    tcGroup3 = 3,
    tcGroup4 = 4,
    tcLzw = 5,
    tcOldJpeg = 6,
    tcJpeg = 7,
    tcDeflate = 8,
    tcPackBits = 32773,
    tcAdobeDeflate = 32946,
};

// PhotometricInterpretation tag values.
enum TTiffPhotometric : int32_t {
    tpWhiteIsZero = 0,
    tpBlackIsZero = 1,
    tpRgb = 2,
    tpPalette = 3,
    tpSeparated = 5,
    tpYCbCr = 6,
    tpCieLab = 8,
};

struct TTiffVars {
    TByteOrder order = TByteOrder::LittleEndian;
    int64_t imageWidth = 0;
    int64_t imageLength = 0;
    int32_t samplesPerPixel = 1;
    int32_t bitsPerSample = 1;
    int64_t rowsPerStrip = 0;
    int64_t tileWidth = -1;  // -1: the page is not tiled
    int64_t tileLength = -1;
    int32_t photometric = tpRgb;
    int32_t planarConfiguration = 1;
    int32_t orientation = 1;
    int32_t compression = tcNone;
    int32_t fillOrder = 1;
    int32_t predictor = 1;
    int64_t t4Options = 0;
    int64_t t6Options = 0;
    std::vector<int64_t> stripOffsets;
    std::vector<int64_t> stripByteCounts;
    std::vector<int64_t> tileOffsets;
    std::vector<int64_t> tileByteCounts;
    std::vector<TRGB> colorMap;
    std::vector<uint8_t> jpegTables;
    int32_t jpegProc = 0;
    int64_t jpegInterchangeFormat = 0;
    int64_t jpegInterchangeFormatLength = 0;
    std::array<int32_t, 2> yCbCrSubSampling{2, 2};
    std::vector<int32_t> extraSamples;  // up to 10 values
    std::string software;

    TTiffLzwDecoder lzwDecoder = nullptr;
    bool ignoreAlpha = false;
    TIEMask* mask = nullptr;  // the page's alpha, when it has any
    TIOParamsVals* params = nullptr;

    bool BigEndian() const { return order == TByteOrder::BigEndian; }
    bool IsCcitt() const {
        return compression == tcCcittHuffman || compression == tcGroup3 || compression == tcGroup4;
    }
};

}  // namespace velkaro
