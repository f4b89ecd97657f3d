// The temporary file that holds the rows of a buffer in the file location.
#pragma once

#include <cstdint>
#include <string>

#include "base/platform.h"

namespace velkaro {

// A new file in the temporary folder that nothing else may open and that goes with the
// object or with the process, however that ends. FileName() is the name it is
// known by in messages, "<folder>/<prefix>-XXXXXXXX.tmp" (eight upper-case hex digits), which
// the file carries while it is open on Windows, and on POSIX file systems without unnamed
// files for an instant only.
class TIEFileBuffer {
  public:
    // Raises EInOutError "Unable to create <name>" when the file cannot be created or
    // cannot be given `size` bytes (which read as zero).
    TIEFileBuffer(const std::string& prefix, int64_t size);
    ~TIEFileBuffer();
    TIEFileBuffer(const TIEFileBuffer&) = delete;
    TIEFileBuffer& operator=(const TIEFileBuffer&) = delete;

    const std::string& FileName() const { return fileName_; }
    int64_t Size() const { return size_; }

    // Both raise EInOutError when the bytes cannot be moved.
    void Read(int64_t offset, void* buffer, int64_t count) const;
    void Write(int64_t offset, const void* buffer, int64_t count);
    // Writes `count` rows of `rowBytes` bytes each, gathered from `rows`, one after the other
    // from `offset`: a few large writes instead of one per row.
    void WriteRows(int64_t offset, const uint8_t* const* rows, int count, int64_t rowBytes);
    // Copies the first `count` bytes of `source` to the start of this file, 1 MiB at a time.
    void CopyFrom(const TIEFileBuffer& source, int64_t count);

  private:
    // Positioned reads leave the file as it was, so reading is const.
    mutable platform::TSystemFile file_;
    std::string fileName_;
    int64_t size_ = 0;
};

// The folder temporary files go to: TempFolder, else the system's (platform.h).
std::string TemporaryFolder();

}  // namespace velkaro
