// The text side of an anymap: header tokens, comments and ASCII samples, read byte by byte
// from blocks of the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

class TPxmScanner {
  public:
    // Starts at the reader's position.
    explicit TPxmScanner(TBoundedReader& reader);

    // The next byte, or -1 at the end of the data.
    int Next();
    // Stream position of the byte Next would return.
    int64_t Position() const { return blockStart_ + static_cast<int64_t>(index_); }
    bool AtEnd();

    // Skips bytes that are neither digits, letters nor "#". A comment is "#" and the rest of
    // its line (whose line end is consumed), trimmed of blanks and control characters; any
    // other token is a run of digits and letters, and the byte ending it is consumed unless
    // it starts a comment. Empty at the end of the data.
    std::string ReadToken();
    // The rest of a comment line after its "#", trimmed.
    std::string ReadCommentText();
    // The next sample of an ASCII raster, comments skipped: its decimal value (saturating at
    // kSampleCeiling), 0 for a run holding a letter; nullopt at the end of the data.
    std::optional<int64_t> ReadSample();

    static constexpr int64_t kSampleCeiling = int64_t{1} << 32;

  private:
    bool Refill();

    TBoundedReader& reader_;
    std::vector<uint8_t> block_;
    size_t index_ = 0;
    size_t length_ = 0;
    int64_t blockStart_ = 0;
};

bool IsPxmTokenByte(int byte);

}  // namespace velkaro
