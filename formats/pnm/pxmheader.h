// The anymap header: magic, width, height and maxval, with the comments around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/pnm/pxmscanner.h"

namespace velkaro {

struct TPxmHeader {
    std::string magic;
    // -1 when the token is not a decimal number that fits 32 bits, 0 when missing.
    int64_t width = 0;
    int64_t height = 0;
    int64_t maxval = 0;  // 1 for the bitmaps
};

// A header comment is kept up to this many; a file of nothing but comment lines would
// otherwise cost far more memory as strings than as bytes.
inline constexpr size_t kMaxPxmComments = 1024;

// Reads tokens until the header is complete or the data end. Comment texts (without "#")
// are appended to `comments`.
TPxmHeader ReadPxmHeader(TPxmScanner& scanner, std::vector<std::string>& comments);

}  // namespace velkaro
