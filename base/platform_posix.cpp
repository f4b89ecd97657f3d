// The platform layer on Linux and other POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <utility>

#include "base/errors.h"
#include "base/platform.h"

namespace velkaro::platform {
namespace {

// Names CreateExclusive tries, each from a fresh makeName call, while every one is already taken.
constexpr int kCreateAttempts = 1000;
// Pieces gathered into one write; the system's limit on pieces per call is at least 1024.
constexpr int kPiecesPerWrite = 1024;
// 2 << 20 bytes, 2 MiB: smaller blocks get no large-page advice.
constexpr uint64_t kLargePageBytes = 2 << 20;

// Errors with which a kernel or file system says it has no O_TMPFILE.
bool NoTmpFileSupport(int error) {
    // Other errors, such as a denied folder, fail the call with no fallback to a named file.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

std::string FolderOrCurrent(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

int CreateExclusive(mode_t mode, int access, const std::function<std::string()>& makeName,
                    std::string& name) {
    // O_EXCL never opens a file that already exists: a taken name (EEXIST) is tried again under a
    // new one, and any other error stops at once. Returns -1 after kCreateAttempts taken names;
    // name keeps the last one tried.
    int fd = -1;
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        name = makeName();
        fd = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

}  // namespace

// --- names -------------------------------------------------------------------------------

bool IsPathSeparator(char c) {
    return c == '/';
}

char FolderSeparator() {
    return '/';
}

std::string PathFromCaller(const char* path) {
    return path ? path : "";
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string ComparableName(const std::string& path) {
    return path;
}

std::filesystem::path FileSystemPath(const std::string& path) {
    return path;
}

std::string PathString(const std::filesystem::path& path) {
    return path.string();
}

// --- what a path names ------------------------------------------------------------------

std::string ExpandPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // lexically_normal works on the text alone: from /home/u, "a/../b" becomes /home/u/b whether
    // or not it exists.
    return error ? std::string() : absolute.lexically_normal().string();
}

std::string ParentFolder(const std::string& path) {
    // parent_path of "/a" is "/" and of "/" is "/" itself, so the root is kept; a bare name gives
    // an empty string.
    return std::filesystem::path(path).parent_path().string();
}

TPathKind KindOf(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a file counts as File and a dangling link as Missing.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return TPathKind::Missing;
    if (S_ISREG(info.st_mode)) return TPathKind::File;
    if (S_ISDIR(info.st_mode)) return TPathKind::Folder;
    return TPathKind::Other;
}

std::optional<TFileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return TFileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool CanCreateFilesIn(const std::string& folder) {
    return ::access(FolderOrCurrent(folder).c_str(), W_OK) == 0;
}

std::optional<uint64_t> FreeBytesIn(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(FolderOrCurrent(folder).c_str(), &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// --- files -------------------------------------------------------------------------------

struct TSystemFile::THandle {
    int fd = -1;
};

TSystemFile::TSystemFile() : handle_(std::make_unique<THandle>()) {}

TSystemFile::~TSystemFile() {
    Close();
}

bool TSystemFile::Open(const std::string& path, TOpenMode mode) {
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case TOpenMode::Read:
            flags |= O_RDONLY;
            break;
        case TOpenMode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case TOpenMode::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    handle_->fd = ::open(path.c_str(), flags, 0644);
    struct stat info {};
    // Opening a folder read-only succeeds on POSIX, so it is caught here; errno is set after Close
    // so that LastErrorText reports EISDIR.
    if (handle_->fd >= 0 && ::fstat(handle_->fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        Close();
        errno = EISDIR;
    }
    return IsOpen();
}

bool TSystemFile::OpenTemporary(const std::string& folder,
                                const std::function<std::string()>& makeName) {
    Close();
    // O_TMPFILE makes a file with no name in the folder. Without it, a named file is created and
    // unlinked at once; the descriptor keeps the file alive until Close.
    int fd = ::open(FolderOrCurrent(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && NoTmpFileSupport(errno)) {
        std::string name;
        fd = CreateExclusive(0600, O_RDWR, makeName, name);
        if (fd >= 0) ::unlink(name.c_str());
    }
    handle_->fd = fd;
    return IsOpen();
}

bool TSystemFile::IsOpen() const {
    return handle_->fd >= 0;
}

bool TSystemFile::Close() {
    if (handle_->fd < 0) return true;
    // The descriptor is forgotten before the result is checked: even a failed close leaves the
    // file closed, and a second Close returns true.
    const int closed = ::close(std::exchange(handle_->fd, -1));
    return closed == 0;
}

int64_t TSystemFile::Read(void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // Stops early only at end of file: asking 100 bytes with 60 left returns 60. An error
        // after some bytes returns those bytes, before any returns -1; EINTR is retried.
        const ssize_t n = ::read(handle_->fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TSystemFile::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle_->fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Unlike Read, an error or a zero-byte write returns -1 even after part of the data went
        // out.
        if (n <= 0) return -1;
        done += n;
    }
    return done;
}

int64_t TSystemFile::ReadAt(int64_t offset, void* buffer, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(handle_->fd, bytes + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TSystemFile::WriteAt(int64_t offset, const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(handle_->fd, bytes + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += n;
    }
    return done;
}

bool TSystemFile::WritePiecesAt(int64_t offset, const uint8_t* const* pieces, int count,
                                int64_t pieceBytes) {
    // Zero-length pieces leave nothing to write, and the division by pieceBytes below needs it
    // positive.
    if (pieceBytes <= 0) return true;
    std::vector<iovec> vector;
    for (int first = 0; first < count;) {
        const int batch = std::min(count - first, kPiecesPerWrite);
        vector.resize(static_cast<size_t>(batch));
        for (int i = 0; i < batch; ++i) {
            vector[i].iov_base = const_cast<uint8_t*>(pieces[first + i]);
            vector[i].iov_len = static_cast<size_t>(pieceBytes);
        }
        // pwritev writes the whole batch at offset in one call without moving the position; EINTR
        // retries the same batch, rebuilt the same way.
        const ssize_t put = ::pwritev(handle_->fd, vector.data(), batch, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        // A short write ends inside some piece: that piece's rest goes by the plain path.
        const int whole = static_cast<int>(put / pieceBytes);
        // With pieces of 100 bytes and 250 put, whole is 2 and partial 50: WriteAt sends the last
        // 50 bytes of piece first+2 to offset+250, and three pieces, 300 bytes, count as done.
        // With 200 put, partial is 0 and piece first+2 starts the next batch.
        const int64_t partial = put % pieceBytes;
        if (partial != 0 &&
            WriteAt(offset + put, pieces[first + whole] + partial, pieceBytes - partial) < 0) {
            return false;
        }
        const int done = whole + (partial != 0 ? 1 : 0);
        first += done;
        offset += done * pieceBytes;
    }
    return true;
}

int64_t TSystemFile::Seek(int64_t offset, TSeekFrom from) {
    const int whence = from == TSeekFrom::Start     ? SEEK_SET
                       : from == TSeekFrom::Current ? SEEK_CUR
                                                    : SEEK_END;
    const off_t result = ::lseek(handle_->fd, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t TSystemFile::Size() {
    struct stat info {};
    return ::fstat(handle_->fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool TSystemFile::SetSize(int64_t size) {
    return size >= 0 && ::ftruncate(handle_->fd, static_cast<off_t>(size)) == 0;
}

// The file is written without a name in the target's folder (O_TMPFILE), then named under a
// passing name and renamed over the target: a process killed while writing leaves nothing.
// On file systems without unnamed files the passing name is there during the write instead.
struct TFileReplacement::TState {
    std::string target;
    std::string folder;
    // The name the file carries in the target's folder before the rename: from the start without
    // O_TMPFILE, after linkat in Commit with it.
    std::string passing;
    // Whether the passing name exists; with committed false it tells the destructor to remove it.
    bool named = false;
    bool committed = false;
    int fd = -1;
    std::mt19937_64 random{std::random_device{}()};

    std::string PassingName() {
        char suffix[32];
        // folder ends in its separator, so "out/pic.jpg" gives "out/.velkaro-" plus 16 hex digits
        // plus ".tmp", and a bare "pic.jpg" gives a name in the current folder.
        std::snprintf(suffix, sizeof suffix, ".velkaro-%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        return folder + suffix;
    }

    // Messages name the output the caller asked for, not the passing file.
    [[noreturn]] void Fail() const {
        // Reads errno when thrown, so it must follow the failing call with nothing in between that
        // could change errno.
        throw EInOutError("Cannot write " + target + ": " + std::strerror(errno));
    }
};

TFileReplacement::TFileReplacement(const std::string& target) : state_(std::make_unique<TState>()) {
    TState& s = *state_;
    s.target = target;
    // The reverse search stops at the last separator and base() points just past it, so
    // "/a/b/c.jpg" gives "/a/b/", and a name without separator gives an empty folder.
    s.folder.assign(target.begin(),
                    std::find_if(target.rbegin(), target.rend(), IsPathSeparator).base());
    s.fd = ::open(FolderOrCurrent(s.folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (s.fd < 0 && NoTmpFileSupport(errno)) {
        s.fd = CreateExclusive(
            0666, O_WRONLY, [&] { return s.PassingName(); }, s.passing);
        s.named = s.fd >= 0;
    }
    if (s.fd < 0) s.Fail();
}

TFileReplacement::~TFileReplacement() {
    TState& s = *state_;
    if (s.fd >= 0) ::close(s.fd);
    // The passing name is removed only while the rename has not happened; after a Fail in Commit
    // it is still there and goes here.
    if (s.named && !s.committed) ::unlink(s.passing.c_str());
}

void TFileReplacement::Write(const void* data, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // Writes go on from where a partial write stopped; EINTR is retried, and any other error
        // throws.
        const ssize_t written = ::write(state_->fd, bytes, static_cast<size_t>(count));
        if (written < 0) {
            if (errno == EINTR) continue;
            state_->Fail();
        }
        bytes += written;
        count -= written;
    }
}

void TFileReplacement::Commit() {
    TState& s = *state_;
    if (!s.named) {
        // A name taken meanwhile is tried again under another.
        const std::string path = "/proc/self/fd/" + std::to_string(s.fd);
        for (int attempt = 0; attempt < 100 && !s.named; ++attempt) {
            s.passing = s.PassingName();
            s.named = ::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, s.passing.c_str(),
                               AT_SYMLINK_FOLLOW) == 0;
            // Only a taken name (EEXIST) is tried again, up to 100 names; any other error ends the
            // attempts and throws.
            if (!s.named && errno != EEXIST) break;
        }
        if (!s.named) s.Fail();
    }
    // Closed before the rename, so a write error the system reports only at close fails the commit
    // while the old target still stands; fd becomes -1 first so the destructor does not close it
    // again.
    const int closed = ::close(std::exchange(s.fd, -1));
    if (closed != 0) s.Fail();
    // rename replaces the target in one step; both names lie in one folder.
    if (::rename(s.passing.c_str(), s.target.c_str()) != 0) s.Fail();
    // Set last: any earlier Fail leaves committed false, so the destructor removes the passing
    // name.
    s.committed = true;
}

std::string LastErrorText() {
    return std::strerror(errno);
}

std::string SystemTemporaryFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return "/tmp";
}

// --- shared libraries --------------------------------------------------------------------

void* LoadSharedLibrary(const char* fileName) {
    // RTLD_NOW resolves every symbol at load, so a missing one fails here and not at its first
    // call; RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void* SharedLibraryFunction(void* library, const char* symbol) {
    return ::dlsym(library, symbol);
}

// --- machine -----------------------------------------------------------------------------

int64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int64_t>(pages) * static_cast<int64_t>(pageSize);
}

int32_t ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs in the calling thread's affinity mask; a failing call or an empty mask gives
    // 1.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

void* AllocatePages(uint64_t size, bool largePages) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    // A picture-sized block is touched page by page as soon as it is filled; large pages cut
    // the page faults of a 24-megapixel picture from some 18,000 to some 40. Only advice: the
    // block works the same where the system declines.
    if (largePages && size >= kLargePageBytes) madvise(pages, size, MADV_HUGEPAGE);
    return pages;
}

void FreePages(void* pages, uint64_t size) {
    munmap(pages, size);
}

void DiscardPages(void* start, uint64_t size) {
    // On private anonymous memory MADV_DONTNEED drops the pages at once and later reads see zeros;
    // start must lie on a page boundary or madvise fails and nothing is dropped.
    madvise(start, size, MADV_DONTNEED);
}

uint64_t PageSize() {
    static const uint64_t size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// --- the program and its terminal -------------------------------------------------------

void IgnoreBrokenPipes() {
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

namespace {

// How often the waiter looks whether it should end, should its wake-up go astray.
constexpr long kPollNanoseconds = 100'000'000;

// Sent to the waiter alone when it should end, so that it does not wait out the poll. A
// real-time signal nothing else here uses; sent to the thread, it stays pending until the
// waiter takes it even when the waiter is not waiting yet.
int WakeSignal() {
    return SIGRTMIN + 1;
}

}  // namespace

struct TStopRequests::TState {
    sigset_t signals{};
    sigset_t previousMask{};
    std::atomic<bool> finished{false};
    std::thread waiter;
};

TStopRequests::TStopRequests(std::function<void(int signal)> onRequest)
    : state_(std::make_unique<TState>()) {
    TState& s = *state_;
    sigemptyset(&s.signals);
    sigaddset(&s.signals, SIGINT);
    sigaddset(&s.signals, SIGTERM);
    sigaddset(&s.signals, WakeSignal());
    // Blocked here, and so in every thread started from now on: only the waiter takes them.
    pthread_sigmask(SIG_BLOCK, &s.signals, &s.previousMask);
    s.waiter = std::thread([&s, onRequest = std::move(onRequest)] {
        const timespec poll{0, kPollNanoseconds};
        while (!s.finished) {
            // sigtimedwait takes one pending signal from the set, or returns -1 after the poll
            // interval; the wake signal is swallowed and finished is looked at again. onRequest
            // runs on the waiter thread.
            const int received = sigtimedwait(&s.signals, nullptr, &poll);
            if (received > 0 && received != WakeSignal()) onRequest(received);
        }
    });
}

TStopRequests::~TStopRequests() {
    TState& s = *state_;
    // finished is set before the wake signal is sent, so the waiter that takes it ends its loop.
    s.finished = true;
    pthread_kill(s.waiter.native_handle(), WakeSignal());
    s.waiter.join();
    // Restored only after the join, so no thread took these signals while the waiter lived; a
    // request still pending then acts as usual.
    pthread_sigmask(SIG_SETMASK, &s.previousMask, nullptr);
}

}  // namespace velkaro::platform
