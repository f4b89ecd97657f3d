/*
 * Turns the scanner's tokens into the anymap header with a small state machine: magic, width,
 * height, then maxval unless the magic is a bitmap's. Comment tokens are collected wherever they
 * fall between these.
 */
#include "formats/pnm/pxmheader.h"

#include <climits>

namespace velkaro {
namespace {

// Builds the value digit by digit and gives -1 as soon as it passes INT32_MAX, so no run of digits
// can overflow: "2147483648" fails at its last digit.
int64_t DecimalValue(const std::string& token) {
    if (token.empty()) return -1;
    int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return -1;
    }
    return value;
}

bool IsBitmapMagic(const std::string& magic) {
    return magic == "P1" || magic == "P4";
}

}  // namespace

TPxmHeader ReadPxmHeader(TPxmScanner& scanner, std::vector<std::string>& comments) {
    TPxmHeader header;
    enum { kMagic, kWidth, kHeight, kMaxval, kDone } next = kMagic;
    while (next != kDone && !scanner.AtEnd()) {
        const std::string token = scanner.ReadToken();
        // An empty token only comes at the end of the data; the loop test then stops.
        if (token.empty()) continue;
        if (token[0] == '#') {
            if (comments.size() < kMaxPxmComments) comments.push_back(token.substr(1));
            continue;
        }
        switch (next) {
            case kMagic:
                header.magic = token;
                // Bitmaps carry no maxval token, so it is fixed at 1 here and the height ends the
                // header.
                if (IsBitmapMagic(token)) header.maxval = 1;
                next = kWidth;
                break;
            case kWidth:
                header.width = DecimalValue(token);
                next = kHeight;
                break;
            case kHeight:
                header.height = DecimalValue(token);
                next = IsBitmapMagic(header.magic) ? kDone : kMaxval;
                break;
            case kMaxval:
                header.maxval = DecimalValue(token);
                next = kDone;
                break;
            case kDone:
                break;
        }
    }
    return header;
}

}  // namespace velkaro
