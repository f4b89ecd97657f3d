// Reading the first bytes of a stream to test a format's signature.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "formats/streams.h"

namespace velkaro {

// The first 16 bytes from the stream's position (zero where the stream ends), and how many
// the stream held; the position is restored.
struct TStreamHead {
    std::array<uint8_t, 16> bytes{};
    int64_t count = 0;

    // Whether the head begins with `expected`.
    bool StartsWith(std::initializer_list<uint8_t> expected) const;
};

TStreamHead ReadStreamHead(TStream& stream);

}  // namespace velkaro
