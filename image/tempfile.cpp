#include "image/tempfile.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/platform.h"
#include "image/storagesettings.h"

namespace velkaro {
namespace {

constexpr int64_t kCopyChunk = 1 << 20;

// Each thread draws from its own generator, seeded apart from every other thread and
// process; O_EXCL settles the rare collision.
uint32_t RandomFileNumber() {
    thread_local std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{
            device(), device(), platform::ProcessId(),
            static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
        return std::mt19937(seed);
    }();
    return std::uniform_int_distribution<uint32_t>(0, 0x7FFFFFFE)(generator);
}

std::string FileNameIn(const std::string& folder, const std::string& prefix, uint32_t number) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", number);
    std::string name = folder;
    if (name.empty() || !platform::IsPathSeparator(name.back())) {
        name += platform::FolderSeparator();
    }
    return name + prefix + "-" + digits + ".tmp";
}

// Sparse files would let a hostile size through and fail later, row by row, once the
// disk fills; refusing up front keeps the failure at allocation time.
bool FolderHasRoom(const std::string& folder, int64_t size) {
    const std::optional<uint64_t> available = platform::FreeBytesIn(folder);
    // Unknown: let the file decide.
    return !available || static_cast<uint64_t>(size) <= *available;
}

}  // namespace

std::string TemporaryFolder() {
    std::string folder = TempFolder();
    if (!folder.empty()) return folder;
    return platform::SystemTemporaryFolder();
}

TIEFileBuffer::TIEFileBuffer(const std::string& prefix, int64_t size) : size_(size) {
    const std::string folder = TemporaryFolder();
    // The name stands for the file in messages; where the file system allows, the file never
    // carries it, and elsewhere it loses it at once.
    fileName_ = FileNameIn(folder, prefix, RandomFileNumber());
    const bool opened = file_.OpenTemporary(folder, [&] {
        fileName_ = FileNameIn(folder, prefix, RandomFileNumber());
        return fileName_;
    });
    if (!opened || size < 0 || !FolderHasRoom(folder, size) || !file_.SetSize(size)) {
        throw EInOutError("Unable to create " + fileName_);
    }
}

TIEFileBuffer::~TIEFileBuffer() = default;

void TIEFileBuffer::Read(int64_t offset, void* buffer, int64_t count) const {
    if (count > 0 && file_.ReadAt(offset, buffer, count) != count) {
        throw EInOutError("Read error on " + fileName_);
    }
}

void TIEFileBuffer::Write(int64_t offset, const void* buffer, int64_t count) {
    if (count > 0 && file_.WriteAt(offset, buffer, count) != count) {
        throw EInOutError("Write error on " + fileName_);
    }
}

void TIEFileBuffer::WriteRows(int64_t offset, const uint8_t* const* rows, int count,
                              int64_t rowBytes) {
    if (!file_.WritePiecesAt(offset, rows, count, rowBytes)) {
        throw EInOutError("Write error on " + fileName_);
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
