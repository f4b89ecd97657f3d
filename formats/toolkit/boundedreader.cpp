/*
 * Reads from a stream without going past an end mark. The end is the stream's size, or a smaller
 * end given to the constructor. Every read and seek is clipped to that end, and any read or skip
 * that comes up short sets hitEnd_. Fixed-size integers come from ReadWhole, which yields zeros
 * when the whole value is not there.
 */
#include "formats/toolkit/boundedreader.h"

#include <algorithm>
#include <cstring>

namespace velkaro {

TBoundedReader::TBoundedReader(TStream& stream) : stream_(stream), end_(stream.Size()) {}

// The end is clamped to 0..stream size.
TBoundedReader::TBoundedReader(TStream& stream, int64_t end)
    : stream_(stream), end_(std::clamp<int64_t>(end, 0, stream.Size())) {}

int64_t TBoundedReader::Remaining() {
    const int64_t position = stream_.Position();
    // A negative position (a seek gone wrong) has nothing readable after it.
    if (position < 0) return 0;
    return std::max<int64_t>(0, end_ - position);
}

int64_t TBoundedReader::ReadZeroFilled(std::span<uint8_t> buffer) {
    if (buffer.empty()) return 0;
    // The buffer is zeroed first so bytes never delivered read as 0.
    std::memset(buffer.data(), 0, buffer.size());
    const auto wanted = static_cast<int64_t>(buffer.size());
    const int64_t available = std::min(wanted, Remaining());
    const int64_t got =
        available > 0 ? std::max<int64_t>(0, stream_.Read(buffer.data(), available)) : 0;
    if (got < wanted) hitEnd_ = true;
    return got;
}

std::vector<uint8_t> TBoundedReader::ReadBytes(int64_t count) {
    if (count <= 0) return {};
    // The buffer is sized to what remains, then trimmed to what was actually delivered.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(count, Remaining())));
    const int64_t got = ReadZeroFilled(bytes);
    bytes.resize(static_cast<size_t>(got));
    if (got < count) hitEnd_ = true;
    return bytes;
}

template <size_t N>
std::array<uint8_t, N> TBoundedReader::ReadWhole() {
    std::array<uint8_t, N> bytes{};
    // When too little is left, the reader skips to the end (setting hitEnd_) and returns zeros,
    // never a partial value.
    if (Remaining() < static_cast<int64_t>(N)) {
        Skip(static_cast<int64_t>(N));
    } else if (ReadZeroFilled(bytes) < static_cast<int64_t>(N)) {
        bytes = {};  // the stream delivered less than it claimed to hold
    }
    return bytes;
}

uint8_t TBoundedReader::U8() {
    return ReadWhole<1>()[0];
}
uint16_t TBoundedReader::U16LE() {
    return GetLE16(ReadWhole<2>().data());
}
uint16_t TBoundedReader::U16BE() {
    return GetBE16(ReadWhole<2>().data());
}
uint32_t TBoundedReader::U32LE() {
    return GetLE32(ReadWhole<4>().data());
}
uint32_t TBoundedReader::U32BE() {
    return GetBE32(ReadWhole<4>().data());
}
uint16_t TBoundedReader::U16(TByteOrder order) {
    return Get16(ReadWhole<2>().data(), order);
}
uint32_t TBoundedReader::U32(TByteOrder order) {
    return Get32(ReadWhole<4>().data(), order);
}

void TBoundedReader::Skip(int64_t count) {
    if (count <= 0) return;
    const int64_t remaining = Remaining();
    if (count > remaining) hitEnd_ = true;
    if (remaining > 0) Seek(stream_.Position() + std::min(count, remaining));
}

void TBoundedReader::Seek(int64_t position) {
    // Seeks clamp to 0..end, so a caller spots an out-of-range seek by comparing Position with the
    // target.
    stream_.SetPosition(std::clamp<int64_t>(position, 0, end_));
}

}  // namespace velkaro
