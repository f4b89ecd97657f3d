// Reads from a stream without ever passing a known end, so that sizes taken from a file
// cannot make a decoder read, or allocate for, bytes that are not there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/streams.h"
#include "formats/toolkit/endian.h"

namespace velkaro {

class TBoundedReader {
  public:
    // Reads up to the end of the stream.
    explicit TBoundedReader(TStream& stream);
    // Reads up to the absolute stream position `end`, or the stream's end when that is earlier
    // (data of a known length inside a larger stream).
    TBoundedReader(TStream& stream, int64_t end);

    TStream& Stream() { return stream_; }
    int64_t Position() { return stream_.Position(); }
    int64_t End() const { return end_; }
    // Bytes between the position and the end; 0 at or past the end. Ask before allocating.
    int64_t Remaining();
    // True once a read or skip wanted more bytes than were left.
    bool HitEnd() const { return hitEnd_; }

    // Zero-fills the whole buffer, then reads as many of its bytes as remain, so a short read
    // leaves zeros, never stale bytes. Result: bytes read.
    int64_t ReadZeroFilled(std::span<uint8_t> buffer);
    // A record of N bytes whose first `count` (at most N) come from the stream; every other
    // byte, and each byte the stream lacks, is zero.
    template <size_t N>
    std::array<uint8_t, N> ReadRecord(int64_t count = N);
    // Up to `count` bytes, fewer when fewer remain; the vector holds exactly what was read.
    std::vector<uint8_t> ReadBytes(int64_t count);

    // Typed reads. A value not wholly there reads as 0, sets HitEnd and leaves the position at
    // the end.
    uint8_t U8();
    uint16_t U16LE();
    uint16_t U16BE();
    uint32_t U32LE();
    uint32_t U32BE();
    uint16_t U16(TByteOrder order);
    uint32_t U32(TByteOrder order);

    // Moves on by `count` bytes, stopping at the end.
    void Skip(int64_t count);
    // Moves to an absolute stream position, kept between 0 and the end.
    void Seek(int64_t position);

  private:
    // The next N bytes, or N zeros when fewer remain.
    template <size_t N>
    std::array<uint8_t, N> ReadWhole();

    TStream& stream_;
    int64_t end_;
    bool hitEnd_ = false;
};

template <size_t N>
std::array<uint8_t, N> TBoundedReader::ReadRecord(int64_t count) {
    std::array<uint8_t, N> record{};
    const int64_t wanted = count < 0 ? 0 : (count > static_cast<int64_t>(N) ? N : count);
    ReadZeroFilled(std::span<uint8_t>(record.data(), static_cast<size_t>(wanted)));
    return record;
}

}  // namespace velkaro
