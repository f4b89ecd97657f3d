#include "formats/pnm/pxmscanner.h"

#include <algorithm>

namespace velkaro {
namespace {

// Large enough that a byte costs no stream call, small enough to cost nothing for tiny files.
constexpr size_t kBlockBytes = 4096;

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

bool IsLetter(int byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool IsLineEnd(int byte) {
    return byte == '\r' || byte == '\n';
}

// Blanks and control characters.
bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 127;
}

}  // namespace

bool IsPxmTokenByte(int byte) {
    return IsDigit(byte) || IsLetter(byte);
}

TPxmScanner::TPxmScanner(TBoundedReader& reader)
    : reader_(reader), block_(kBlockBytes), blockStart_(reader.Position()) {}

bool TPxmScanner::Refill() {
    blockStart_ = reader_.Position();
    index_ = 0;
    length_ = static_cast<size_t>(reader_.ReadZeroFilled(block_));
    return length_ > 0;
}

int TPxmScanner::Next() {
    if (index_ == length_ && !Refill()) return -1;
    return block_[index_++];
}

bool TPxmScanner::AtEnd() {
    return index_ == length_ && !Refill();
}

std::string TPxmScanner::ReadCommentText() {
    std::string text;
    for (int byte = Next(); byte >= 0 && !IsLineEnd(byte); byte = Next()) {
        text.push_back(static_cast<char>(byte));
    }
    const auto first = std::find_if_not(text.begin(), text.end(), IsTrimmed);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmed).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string TPxmScanner::ReadToken() {
    int byte = Next();
    while (byte >= 0 && byte != '#' && !IsPxmTokenByte(byte)) byte = Next();
    if (byte < 0) return {};
    if (byte == '#') {
        std::string comment(1, '#');
        comment.append(ReadCommentText());
        return comment;
    }
    std::string token(1, static_cast<char>(byte));
    for (byte = Next(); IsPxmTokenByte(byte); byte = Next())
        token.push_back(static_cast<char>(byte));
    // A comment touching the token is still a comment: its "#" is left for the next read.
    if (byte == '#') --index_;
    return token;
}

std::optional<int64_t> TPxmScanner::ReadSample() {
    int byte = Next();
    for (;;) {
        while (byte >= 0 && byte != '#' && !IsPxmTokenByte(byte)) byte = Next();
        if (byte != '#') break;
        // A comment between samples is a comment, not a sample of 0 that would shift every
        // pixel after it.
        ReadCommentText();
        byte = Next();
    }
    if (byte < 0) return std::nullopt;
    int64_t value = 0;
    bool decimal = true;
    for (; IsPxmTokenByte(byte); byte = Next()) {
        if (!IsDigit(byte)) {
            decimal = false;
        } else if (decimal) {
            value = std::min(kSampleCeiling, value * 10 + (byte - '0'));
        }
    }
    return decimal ? value : 0;
}

}  // namespace velkaro
