/*
 * Reads and writes the 12-byte frame in front of each picture in a multi-picture stream. The
 * header is written after the data, because only then is the length known: the caller leaves 12
 * bytes free at `start`, writes the picture, then calls WriteStreamHeader with the end position.
 */
#include "document/streamheader.h"

#include <array>
#include <cstring>

#include "formats/toolkit/endian.h"

namespace velkaro {

int64_t ReadStreamHeader(TStream& stream, const char* tag) {
    const int64_t origin = stream.Position();
    std::array<uint8_t, kStreamHeaderSize> header{};
    if (stream.Read(header.data(), kStreamHeaderSize) == kStreamHeaderSize &&
        std::memcmp(header.data(), tag, 4) == 0 && header[4] == 0) {
        // Bytes 8 to 11 hold the length; bytes 5 to 7 are not checked.
        return GetLE32(header.data() + 8);
    }
    stream.SetPosition(origin);
    return -1;
}

void WriteStreamHeader(TStream& stream, const char* tag, int64_t start, int64_t end) {
    // The length leaves out the header itself: start 100 and end 1112 give 1000.
    const auto length = static_cast<uint32_t>(end - start - kStreamHeaderSize);
    std::array<uint8_t, kStreamHeaderSize> header{};
    std::memcpy(header.data(), tag, 4);
    for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(length >> (8 * i));
    stream.SetPosition(start);
    stream.WriteBuffer(header.data(), kStreamHeaderSize);
    stream.SetPosition(end);
}

}  // namespace velkaro
