/*
 * Implements the streams the readers use: a memory stream over a growable byte vector, a file
 * stream over the platform file, and a read-only wrapper that serves reads from a block of another
 * stream. ReadBuffer and WriteBuffer turn a short transfer into EInOutError, while plain Read and
 * Write report the count, clamped to zero or more. ReadToEnd and PeekBytes return what could be
 * read, and PeekBytes puts the position back.
 */
#include "formats/streams.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

namespace velkaro {

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A count of zero or less does nothing, so callers need not guard empty blocks.
    if (count > 0 && Read(buffer, count) != count) throw EInOutError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EInOutError("Stream write error");
}

std::vector<uint8_t> ReadToEnd(TStream& stream) {
    // A position past the end gives a negative size and an empty result; the vector is then
    // trimmed to what Read delivered.
    const int64_t size = stream.Size() - stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    const int64_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return bytes;
}

std::vector<uint8_t> PeekBytes(TStream& stream, int64_t count) {
    const int64_t start = stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(count, 0)));
    const int64_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), count);
    stream.SetPosition(start);
    bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return bytes;
}

// ---------------------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t available = Size() - position_;
    // A position before the start (a seek there is allowed) reads nothing.
    if (count <= 0 || available <= 0 || position_ < 0) return 0;
    const int64_t n = std::min(count, available);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || position_ < 0) return 0;
    const int64_t end = position_ + count;
    // Writing at a position past the end grows the vector, and resize zero-fills the gap between
    // the old end and the position.
    if (end > Size()) {
        // Grow geometrically so repeated small writes stay linear.
        if (static_cast<size_t>(end) > data_.capacity())
            data_.reserve(std::max<size_t>(static_cast<size_t>(end), data_.capacity() * 2));
        data_.resize(static_cast<size_t>(end));
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
        case TSeekOrigin::soBeginning:
            // No clamping: a seek may land before the start or past the end; Read then gives
            // nothing, and Write refuses a negative position but grows from one past the end.
            position_ = offset;
            break;
        case TSeekOrigin::soCurrent:
            position_ += offset;
            break;
        case TSeekOrigin::soEnd:
            position_ = Size() + offset;
            break;
    }
    return position_;
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    // A shrink pulls the position back to the new end; a negative size empties the stream.
    position_ = std::min(position_, Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, TFileMode::fmCreate);
    // WriteBuffer raises if the file takes fewer bytes than the stream holds.
    file.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

// ---------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
    const platform::TOpenMode openMode = mode == TFileMode::fmOpenRead ? platform::TOpenMode::Read
                                         : mode == TFileMode::fmCreate
                                             ? platform::TOpenMode::Create
                                             : platform::TOpenMode::ReadWrite;
    if (!file_.Open(fileName, openMode)) {
        // The reason is read before ExpandPath runs, so it describes the failed open; the message
        // falls back to the name as given when expansion yields nothing.
        const std::string reason = platform::LastErrorText();
        std::string expanded = platform::ExpandPath(fileName);
        if (expanded.empty()) expanded = fileName;
        throw EInOutError("Cannot open file \"" + expanded + "\". " + reason);
    }
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
    // A negative platform result becomes 0, so a failure looks like a short read and ReadBuffer
    // raises.
    return std::max<int64_t>(file_.Read(buffer, count), 0);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    return std::max<int64_t>(file_.Write(buffer, count), 0);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const platform::TSeekFrom from = origin == TSeekOrigin::soBeginning ? platform::TSeekFrom::Start
                                     : origin == TSeekOrigin::soCurrent
                                         ? platform::TSeekFrom::Current
                                         : platform::TSeekFrom::End;
    const int64_t result = file_.Seek(offset, from);
    // A failed seek reports Position() rather than a negative value.
    return result < 0 ? Position() : result;
}

int64_t TFileStream::Size() {
    return std::max<int64_t>(file_.Size(), 0);
}

// ---------------------------------------------------------------------------------------
// TIEBufferedReadStream

TIEBufferedReadStream::TIEBufferedReadStream(TStream& source, int32_t bufferSize, bool relative)
    : source_(source), buffer_(static_cast<size_t>(std::max(bufferSize, 1))) {
    // The source's size is taken once here. With relative set, soBeginning offsets count from the
    // source's current position: a source at 100 makes Seek(10, soBeginning) go to byte 110 and
    // return 10.
    position_ = source_.Position();
    origin_ = relative ? position_ : 0;
    size_ = source_.Size();
    Fill();
}

void TIEBufferedReadStream::Fill() {
    bufferStart_ = position_;
    bufferLength_ = 0;
    // Outside the source the buffer stays empty, which Read takes as the end.
    if (position_ < 0 || position_ >= size_) return;
    source_.Seek(position_, TSeekOrigin::soBeginning);
    bufferLength_ = source_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
}

int64_t TIEBufferedReadStream::Read(void* buffer, int64_t count) {
    if (position_ < 0) return 0;
    count = std::min(count, size_ - position_);
    if (count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int64_t offset = position_ - bufferStart_;
        // The buffer is refilled whenever the position has left it, including after a seek that
        // landed outside.
        if (offset < 0 || offset >= bufferLength_) {
            Fill();
            offset = 0;
            if (bufferLength_ == 0) break;  // the source delivered less than it claimed
        }
        const int64_t n = std::min(count - done, bufferLength_ - offset);
        std::memcpy(out + done, buffer_.data() + offset, static_cast<size_t>(n));
        done += n;
        position_ += n;
    }
    return done;
}

int64_t TIEBufferedReadStream::Write(const void*, int64_t) {
    throw EStreamError("TIEBufferedReadStream cannot write!");
}

int64_t TIEBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t target = position_;
    switch (origin) {
        case TSeekOrigin::soBeginning:
            target = origin_ + offset;
            break;
        case TSeekOrigin::soCurrent:
            target = position_ + offset;
            break;
        case TSeekOrigin::soEnd:
            target = size_ - offset;
            break;
    }
    if (target != position_) {
        position_ = target;
        // The buffer already holds the bytes a refill there would read: a reader that skips
        // many small blocks (GIF frames, say) must not copy a whole buffer for each.
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) Fill();
    }
    // The result is relative to origin_, matching the offsets soBeginning takes.
    return position_ - origin_;
}

}  // namespace velkaro
