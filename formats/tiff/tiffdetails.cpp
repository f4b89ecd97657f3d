// The fields `velkaro info` shows for a TIFF file.
#include <iterator>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/tiff/tiff.h"

namespace velkaro {

namespace {

// Looks the stored code up by its position in the table: 0 is "none", 10 is "deflate", and
// anything from 11 up gives "other".
std::string CompressionName(uint8_t code) {
    static const char* const kNames[] = {
        "none",   "CCITT modified Huffman", "Group 3 1-D", "Group 3 2-D", "Group 4",
        "LZW",    "old-style JPEG",         "JPEG",        "PackBits",    "deflate (Adobe)",
        "deflate"};
    return code < std::size(kNames) ? kNames[code] : "other";
}

// The same lookup by position: 0 is WhiteIsZero through 7, CIE L*a*b*, and 8 or above gives
// "other".
std::string PhotometricName(uint8_t code) {
    static const char* const kNames[] = {"WhiteIsZero", "BlackIsZero", "RGB",   "palette",
                                         "mask",        "separated",   "YCbCr", "CIE L*a*b*"};
    return code < std::size(kNames) ? kNames[code] : "other";
}

}  // namespace

// A planar configuration of 2 shows as separate, and every other value, including 0, shows as
// chunky. The page count comes from ImageCount, which ReadTiff fills.
TFormatDetails TiffDetails(const TIOParamsVals& params) {
    return {
        Detail("pages", params.ImageCount()),
        Detail("compression", CompressionName(params.TiffCompression)),
        Detail("photometric", PhotometricName(params.TiffPhotometric)),
        Detail("bits", params.BitsPerSample),
        Detail("samples", params.SamplesPerPixel),
        Detail("planar",
               params.TiffPlanarConfig == 2 ? std::string("separate") : std::string("chunky")),
        Detail("tiled", params.TiffTiled),
    };
}

}  // namespace velkaro
