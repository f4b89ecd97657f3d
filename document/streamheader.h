// The 12-byte header that frames one picture in a stream of several: four letters naming the
// format, four zero bytes, and the length of the picture's data (32 bits, little-endian).
#pragma once

#include <cstdint>

#include "formats/streams.h"

namespace velkaro {

inline constexpr int64_t kStreamHeaderSize = 12;

// Length of the data behind a header with `tag` at the stream's position, the stream then
// after the header; -1 (stream put back) when there is none.
int64_t ReadStreamHeader(TStream& stream, const char* tag);

// Writes the header for the data between `start` + 12 and `end` at `start` (where the caller
// left 12 bytes of room) and puts the stream back at `end`.
void WriteStreamHeader(TStream& stream, const char* tag, int64_t start, int64_t end);

}  // namespace velkaro
