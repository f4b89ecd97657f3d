#include "image/tempfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include "base/errors.h"
#include "base/unnamedfile.h"
#include "image/storagesettings.h"

namespace velkaro {
namespace {

constexpr int64_t kCopyChunk = 1 << 20;
// Rows gathered into one write; the system's limit on pieces per call is at least 1024.
constexpr int kRowsPerWrite = 1024;

// Each thread draws from its own generator, seeded apart from every other thread and
// process; O_EXCL settles the rare collision.
uint32_t RandomFileNumber() {
    thread_local std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{
            device(), device(), static_cast<unsigned>(getpid()),
            static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
        return std::mt19937(seed);
    }();
    return std::uniform_int_distribution<uint32_t>(0, 0x7FFFFFFE)(generator);
}

std::string FileNameIn(const std::string& folder, const std::string& prefix, uint32_t number) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", number);
    std::string name = folder;
    if (name.empty() || name.back() != '/') name += '/';
    return name + prefix + "-" + digits + ".tmp";
}

// Sparse files would let a hostile size through and fail later, row by row, once the
// disk fills; refusing up front keeps the failure at allocation time.
bool FolderHasRoom(const std::string& folder, int64_t size) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) return true;  // unknown: let the file decide
    const unsigned long long available =
        static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return static_cast<unsigned long long>(size) <= available;
}

}  // namespace

std::string TemporaryFolder() {
    std::string folder = TempFolder();
    if (!folder.empty()) return folder;
    const char* fromEnvironment = std::getenv("TMPDIR");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return "/tmp";
}

TIEFileBuffer::TIEFileBuffer(const std::string& prefix, int64_t size) : size_(size) {
    const std::string folder = TemporaryFolder();
    // The name stands for the file in messages; where the file system allows, the file never
    // carries it, and elsewhere it loses it at once.
    fileName_ = FileNameIn(folder, prefix, RandomFileNumber());
    fd_ = OpenUnnamedFile(folder, 0600, [&] {
        fileName_ = FileNameIn(folder, prefix, RandomFileNumber());
        return fileName_;
    });
    if (fd_ < 0) throw EInOutError("Unable to create " + fileName_);
    if (size < 0 || !FolderHasRoom(folder, size) || ftruncate(fd_, size) != 0) {
        close(fd_);
        throw EInOutError("Unable to create " + fileName_);
    }
}

TIEFileBuffer::~TIEFileBuffer() {
    close(fd_);
}

void TIEFileBuffer::Read(int64_t offset, void* buffer, int64_t count) const {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = pread(fd_, bytes, static_cast<size_t>(count), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EInOutError("Read error on " + fileName_);
        bytes += got;
        offset += got;
        count -= got;
    }
}

void TIEFileBuffer::Write(int64_t offset, const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t put = pwrite(fd_, bytes, static_cast<size_t>(count), offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EInOutError("Write error on " + fileName_);
        bytes += put;
        offset += put;
        count -= put;
    }
}

void TIEFileBuffer::WriteRows(int64_t offset, const uint8_t* const* rows, int count,
                              int64_t rowBytes) {
    if (rowBytes <= 0) return;
    std::vector<iovec> pieces;
    for (int first = 0; first < count;) {
        const int batch = std::min(count - first, kRowsPerWrite);
        pieces.resize(static_cast<size_t>(batch));
        for (int i = 0; i < batch; ++i) {
            pieces[i].iov_base = const_cast<uint8_t*>(rows[first + i]);
            pieces[i].iov_len = static_cast<size_t>(rowBytes);
        }
        const ssize_t put = pwritev(fd_, pieces.data(), batch, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EInOutError("Write error on " + fileName_);
        // A short write ends inside some row: that row's rest goes by the plain path.
        const int whole = static_cast<int>(put / rowBytes);
        const int64_t partial = put % rowBytes;
        if (partial != 0) {
            Write(offset + put, rows[first + whole] + partial, rowBytes - partial);
        }
        const int done = whole + (partial != 0 ? 1 : 0);
        first += done;
        offset += done * rowBytes;
    }
}

void TIEFileBuffer::CopyFrom(const TIEFileBuffer& source, int64_t count) {
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, kCopyChunk)));
    for (int64_t offset = 0; offset < count; offset += kCopyChunk) {
        const int64_t length = std::min(kCopyChunk, count - offset);
        source.Read(offset, chunk.data(), length);
        Write(offset, chunk.data(), length);
    }
}

}  // namespace velkaro
