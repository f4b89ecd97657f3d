// Byte streams shared by the loaders, the encoders and the pipeline.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/platform.h"

namespace velkaro {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A positioned sequence of bytes. Read and Write return how many bytes they moved.
class TStream {
  public:
    virtual ~TStream() = default;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position. soEnd counts back from the end: the position becomes Size + offset.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Reads exactly count bytes or raises EInOutError.
    void ReadBuffer(void* buffer, int64_t count);
    // Writes exactly count bytes or raises EInOutError.
    void WriteBuffer(const void* buffer, int64_t count);
};

// The bytes from the stream's position to its end (fewer when reading stops early).
std::vector<uint8_t> ReadToEnd(TStream& stream);
// Up to `count` bytes from the stream's position, which is left where it was.
std::vector<uint8_t> PeekBytes(TStream& stream, int64_t count);

// Growable memory block; Clear empties it (size 0, position 0) and keeps its capacity.
class TMemoryStream : public TStream {
  public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    void Clear();
    void SetSize(int64_t size);
    const uint8_t* Memory() const { return data_.data(); }
    uint8_t* Memory() { return data_.data(); }
    // Writes the whole content to a file, raising EInOutError on failure.
    void SaveToFile(const std::string& fileName) const;

  private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

enum class TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };

// A file on disk. Opening failures raise EInOutError
// "Cannot open file "<absolute name>". <system error text>".
class TFileStream : public TStream {
  public:
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    const std::string& FileName() const { return fileName_; }

  private:
    std::string fileName_;
    platform::TSystemFile file_;
};

// Read-only buffered view over another stream. With `relative` set, position 0 is the
// source's position at construction.
class TIEBufferedReadStream : public TStream {
  public:
    TIEBufferedReadStream(TStream& source, int32_t bufferSize, bool relative);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;  // raises EStreamError
    // soEnd: the new position is the source's size − offset (as the readers expect).
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_ - origin_; }

  private:
    void Fill();

    TStream& source_;
    std::vector<uint8_t> buffer_;
    int64_t origin_ = 0;
    int64_t size_ = 0;      // source size
    int64_t position_ = 0;  // absolute position in the source
    int64_t bufferStart_ = 0;
    int64_t bufferLength_ = 0;
};

}  // namespace velkaro
