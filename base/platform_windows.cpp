// The platform layer on Windows: every path goes to the wide (UTF-16) functions.
#include <windows.h>
// After windows.h, which it needs.
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <limits>
#include <mutex>
#include <random>
#include <utility>

#include "base/errors.h"
#include "base/platform.h"

namespace velkaro::platform {
namespace {

// Upper bound on the names tried when a new file is created exclusively. OpenTemporary and
// TFileReplacement try a further name only while the last one was already taken.
constexpr int kCreateAttempts = 1000;
// Largest transfer handed to one ReadFile or WriteFile.
constexpr int64_t kMaxTransfer = 1 << 30;

// Converts text in `codePage` (UTF-8 by default) to UTF-16 in two calls. The first call, given no
// buffer, returns the length needed in wide characters; the second fills a string of exactly that
// length, so no terminator lands in it. Empty text returns at once, because both calls report zero
// for empty input and for failure alike.
std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// The reverse of Wide, from UTF-16 to UTF-8. It uses the same pair of calls: measure first, then
// fill a string sized from the first call.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
    return text;
}

// An empty folder stands for the current one, so the system calls that take a folder never see an
// empty path.
std::wstring FolderOrCurrent(const std::string& folder) {
    return folder.empty() ? std::wstring(L".") : Wide(folder);
}

// Asked for a file's identity or attributes only: opens folders too and shares everything.
HANDLE OpenForQuery(const std::string& path) {
    // Access 0 asks for no read or write rights, so the open succeeds even on files that others
    // hold open; the caller closes the handle.
    return CreateFileW(Wide(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Sets or clears the delete-on-close mark on an open handle. The handle must carry DELETE access
// for this to succeed.
bool SetDeleteOnClose(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

}  // namespace

// --- names -------------------------------------------------------------------------------

bool IsPathSeparator(char c) {
    // ':' counts as a separator so that a drive prefix such as "C:" ends the folder part.
    // TFileReplacement relies on this when it splits a target into folder and name.
    return c == '\\' || c == '/' || c == ':';
}

char FolderSeparator() {
    return '\\';
}

// Paths from the C runtime arrive in the ANSI code page, so they are widened with CP_ACP and then
// kept as UTF-8 like every other path here. Null yields an empty string.
std::string PathFromCaller(const char* path) {
    return path ? Utf8(Wide(path, CP_ACP)) : std::string();
}

// argc and argv are ignored because they hold ANSI text; the wide command line is parsed again
// instead. Index 0, the program itself, is skipped, and a failed parse gives an empty list.
std::vector<std::string> CommandLineArguments(int, char**) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments != nullptr && i < count; ++i) result.push_back(Utf8(arguments[i]));
    LocalFree(arguments);
    return result;
}

// Upper-cases the path with the invariant locale so that two spellings of one name compare equal.
// `upper` is sized like the input, and only the length LCMapStringEx reports is kept. An empty
// path, or a failed mapping, comes back unchanged.
std::string ComparableName(const std::string& path) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) return path;
    std::wstring upper(wide.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                     static_cast<int>(wide.size()), upper.data(),
                                     static_cast<int>(upper.size()), nullptr, nullptr, 0);
    return length > 0 ? Utf8(upper.substr(0, static_cast<size_t>(length))) : path;
}

// Built from the UTF-16 form so that names outside the ANSI code page survive; PathString is the
// inverse.
std::filesystem::path FileSystemPath(const std::string& path) {
    return std::filesystem::path(Wide(path));
}

std::string PathString(const std::filesystem::path& path) {
    return Utf8(path.native());
}

// --- what a path names ------------------------------------------------------------------

std::string ExpandPath(const std::string& path) {
    // GetFullPathNameW returns the size it needs, terminator included, when the buffer is too
    // small. It returns the length without the terminator when the result fits, so `length <
    // full.size()` means success. Example: a 300-character result first returns 301 against the
    // MAX_PATH buffer; after the resize to 301, the second call returns 300. Zero means failure
    // and gives an empty string.
    const std::wstring wide = Wide(path);
    if (wide.empty()) return {};
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return Utf8(full);
        }
        full.resize(length);
    }
}

std::string ParentFolder(const std::string& path) {
    return PathString(FileSystemPath(path).parent_path());
}

// Missing covers an empty path and any failed attribute query, including a denied one as well as
// an absent file.
TPathKind KindOf(const std::string& path) {
    if (path.empty()) return TPathKind::Missing;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return TPathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TPathKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return TPathKind::Other;
    return TPathKind::File;
}

// The volume serial and the 64-bit file index together name one file, whatever path or link
// reached it. The handle is closed before the query result is checked, so it is released on both
// outcomes.
std::optional<TFileIdentity> IdentityOf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const HANDLE file = OpenForQuery(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    // Example: nFileIndexHigh 1 and nFileIndexLow 2 give the index 0x100000002.
    return TFileIdentity{info.dwVolumeSerialNumber,
                         (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Windows keeps no write permission on folders that a test could read: a file is tried.
bool CanCreateFilesIn(const std::string& folder) {
    std::string probe = folder;
    // Adds a separator unless the folder already ends in one, so the probe name is joined as an
    // entry of that folder.
    if (probe.empty() || !IsPathSeparator(probe.back())) probe += FolderSeparator();
    char name[40];
    // The name carries the thread id, so concurrent probes from different threads of this process
    // use different names. Delete-on-close removes the probe as soon as its handle closes.
    std::snprintf(name, sizeof name, ".velkaro-probe-%08lx.tmp", GetCurrentThreadId());
    const HANDLE file =
        CreateFileW(Wide(probe + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Counts the bytes available to the calling user, which quotas can make smaller than the volume's
// total free space.
std::optional<uint64_t> FreeBytesIn(const std::string& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(FolderOrCurrent(folder).c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

// --- files -------------------------------------------------------------------------------

struct TSystemFile::THandle {
    // INVALID_HANDLE_VALUE marks a closed file; IsOpen tests only this.
    HANDLE file = INVALID_HANDLE_VALUE;
};

TSystemFile::TSystemFile() : handle_(std::make_unique<THandle>()) {}

TSystemFile::~TSystemFile() {
    Close();
}

// Any file already open is closed first. Read opens an existing file for reading; the other modes
// add write access, and Create makes or truncates the file. Others may read it meanwhile but not
// write it.
bool TSystemFile::Open(const std::string& path, TOpenMode mode) {
    Close();
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode != TOpenMode::Read) access |= GENERIC_WRITE;
    if (mode == TOpenMode::Create) disposition = CREATE_ALWAYS;
    // Without backup semantics a folder does not open, as wanted.
    handle_->file = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return IsOpen();
}

bool TSystemFile::OpenTemporary(const std::string& folder,
                                const std::function<std::string()>& makeName) {
    Close();
    (void)folder;  // the names from makeName lie in it
    // Each name from makeName is tried with CREATE_NEW. The loop goes on only when the name
    // exists, up to kCreateAttempts; any other error ends it. The file is unshared and vanishes
    // when its handle closes.
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        handle_->file =
            CreateFileW(Wide(makeName()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (IsOpen()) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return false;
}

bool TSystemFile::IsOpen() const {
    return handle_->file != INVALID_HANDLE_VALUE;
}

bool TSystemFile::Close() {
    // Closing a closed file counts as success.
    if (!IsOpen()) return true;
    // The handle is marked closed before CloseHandle runs, so a failed close is never attempted
    // twice.
    return CloseHandle(std::exchange(handle_->file, INVALID_HANDLE_VALUE)) != 0;
}

namespace {

// One loop for plain and positioned transfers; `offset` < 0 means the current position.
template <typename Transfer>
int64_t TransferAll(HANDLE file, int64_t offset, uint8_t* bytes, int64_t count, bool reading,
                    Transfer transfer) {
    // A single ReadFile or WriteFile takes a DWORD length, so `count` is moved in chunks of at
    // most kMaxTransfer. Example: 3 GiB goes as three 1 GiB calls. Returns the bytes moved. A read
    // ends short at end of file, and a read failing after some bytes returns those bytes; a write
    // failure or a stalled write returns -1.
    int64_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
        OVERLAPPED at{};
        if (offset >= 0) {
            // For a positioned transfer, each chunk gets its own OVERLAPPED holding `offset +
            // done` split into low and high 32-bit halves.
            const uint64_t position = static_cast<uint64_t>(offset + done);
            at.Offset = static_cast<DWORD>(position);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
        }
        DWORD moved = 0;
        if (!transfer(file, bytes + done, chunk, &moved, offset >= 0 ? &at : nullptr)) {
            // Reading past the end by position reports end of file as an error.
            if (reading && GetLastError() == ERROR_HANDLE_EOF) break;
            return reading && done > 0 ? done : -1;
        }
        // Zero bytes read means end of file; a write that moves nothing would loop forever, so it
        // counts as failure.
        if (moved == 0) {
            if (reading) break;
            return -1;
        }
        done += moved;
    }
    return done;
}

BOOL ReadChunk(HANDLE file, uint8_t* bytes, DWORD count, DWORD* moved, OVERLAPPED* at) {
    return ReadFile(file, bytes, count, moved, at);
}

BOOL WriteChunk(HANDLE file, uint8_t* bytes, DWORD count, DWORD* moved, OVERLAPPED* at) {
    return WriteFile(file, bytes, count, moved, at);
}

}  // namespace

// Reads from the current position and advances it; the result is short only at end of file or
// after a partial failure.
int64_t TSystemFile::Read(void* buffer, int64_t count) {
    return TransferAll(handle_->file, -1, static_cast<uint8_t*>(buffer), count, true, ReadChunk);
}

int64_t TSystemFile::Write(const void* buffer, int64_t count) {
    return TransferAll(handle_->file, -1, static_cast<uint8_t*>(const_cast<void*>(buffer)), count,
                       false, WriteChunk);
}

int64_t TSystemFile::ReadAt(int64_t offset, void* buffer, int64_t count) {
    return TransferAll(handle_->file, offset, static_cast<uint8_t*>(buffer), count, true,
                       ReadChunk);
}

int64_t TSystemFile::WriteAt(int64_t offset, const void* buffer, int64_t count) {
    return TransferAll(handle_->file, offset, static_cast<uint8_t*>(const_cast<void*>(buffer)),
                       count, false, WriteChunk);
}

bool TSystemFile::WritePiecesAt(int64_t offset, const uint8_t* const* pieces, int count,
                                int64_t pieceBytes) {
    // Windows gathers only page-aligned, unbuffered writes: pieces go one call each.
    for (int i = 0; i < count; ++i) {
        // Each piece lands at `offset + i * pieceBytes`. The loop stops at the first short write,
        // and pieces already written stay in the file.
        if (WriteAt(offset + i * pieceBytes, pieces[i], pieceBytes) != pieceBytes) return false;
    }
    return true;
}

// Returns the new absolute position, or -1 when SetFilePointerEx fails.
int64_t TSystemFile::Seek(int64_t offset, TSeekFrom from) {
    const DWORD method = from == TSeekFrom::Start     ? FILE_BEGIN
                         : from == TSeekFrom::Current ? FILE_CURRENT
                                                      : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle_->file, distance, &position, method)) return -1;
    return position.QuadPart;
}

int64_t TSystemFile::Size() {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_->file, &size) ? size.QuadPart : -1;
}

// SetEndOfFile cuts or extends the file at the file pointer. So the pointer moves to `size`, the
// end is set there, and the old position is restored even when setting fails. Example: at position
// 100, SetSize(40) leaves a 40-byte file with the pointer back at 100.
bool TSystemFile::SetSize(int64_t size) {
    const int64_t position = Seek(0, TSeekFrom::Current);
    if (size < 0 || position < 0 || Seek(size, TSeekFrom::Start) < 0) return false;
    const bool set = SetEndOfFile(handle_->file) != 0;
    Seek(position, TSeekFrom::Start);
    return set;
}

// Written under a passing name beside the target, marked for deletion until it is complete so
// that a process killed while writing leaves nothing, then moved over the target.
struct TFileReplacement::TState {
    // The path the caller asked for, kept in UTF-8 for messages and for the final move.
    std::string target;
    // The passing file's full name beside the target, used by the final move and by the deletions
    // on failure.
    std::wstring passing;
    // Open from construction until Commit or destruction, with no sharing.
    HANDLE file = INVALID_HANDLE_VALUE;
    bool committed = false;

    // Messages name the output the caller asked for, not the passing file.
    [[noreturn]] void Fail() const {
        // The text comes from GetLastError when Fail runs. This is why callers restore the
        // original error before calling it after any cleanup.
        throw EInOutError("Cannot write " + target + ": " + LastErrorText());
    }
};

TFileReplacement::TFileReplacement(const std::string& target) : state_(std::make_unique<TState>()) {
    TState& s = *state_;
    s.target = target;
    // A reverse search finds the last separator, and `end.base()` points just after it, so
    // `folder` keeps the separator. A target with no separator gives an empty folder, and the
    // passing name is then relative to the current folder.
    const auto end = std::find_if(target.rbegin(), target.rend(), IsPathSeparator);
    const std::string folder(target.begin(), end.base());
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kCreateAttempts && s.file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".velkaro-%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        s.passing = Wide(folder + suffix);
        s.file = CreateFileW(s.passing.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken leads to another random suffix; any other error ends the
        // attempts, and Fail reports it.
        if (s.file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (s.file == INVALID_HANDLE_VALUE) s.Fail();
    // If the mark cannot be set, the file is closed and deleted by name. The saved error is then
    // restored so the message gives the original cause.
    if (!SetDeleteOnClose(s.file, true)) {
        const DWORD error = GetLastError();
        CloseHandle(s.file);
        DeleteFileW(s.passing.c_str());
        s.file = INVALID_HANDLE_VALUE;
        SetLastError(error);
        s.Fail();
    }
}

TFileReplacement::~TFileReplacement() {
    // Still marked for deletion unless committed.
    if (state_->file != INVALID_HANDLE_VALUE) CloseHandle(state_->file);
}

// Any short write throws with the target's name. The partial content stays in the passing file,
// which is still marked for deletion.
void TFileReplacement::Write(const void* data, int64_t count) {
    if (TransferAll(state_->file, -1, static_cast<uint8_t*>(const_cast<void*>(data)), count, false,
                    WriteChunk) != count) {
        state_->Fail();
    }
}

void TFileReplacement::Commit() {
    TState& s = *state_;
    // The mark must be cleared before the close, or closing would delete the finished file.
    if (!SetDeleteOnClose(s.file, false)) s.Fail();
    const bool closed = CloseHandle(std::exchange(s.file, INVALID_HANDLE_VALUE)) != 0;
    // The handle is closed first because it shares nothing, and the move needs the file unheld.
    // The move replaces an existing target and returns only after the change is flushed. On
    // failure the passing file is deleted and the error restored for the message.
    if (!closed || !MoveFileExW(s.passing.c_str(), Wide(s.target).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(s.passing.c_str());
        SetLastError(error);
        s.Fail();
    }
    s.committed = true;
}

std::string LastErrorText() {
    const DWORD error = GetLastError();
    wchar_t* message = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `message`, which is why it is
    // passed cast as a pointer to a pointer and freed with LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    // Messages end in a full stop and a line break; ours go on after them.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    // When no message text exists, the numeric code stands in, as in "error 5".
    return text.empty() ? "error " + std::to_string(error) : Utf8(text);
}

std::string SystemTemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    // A return above MAX_PATH is the buffer size needed rather than a path, so it falls back to
    // "." just as a failure does.
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return length > 0 && length <= MAX_PATH ? Utf8(std::wstring(folder, length)) : ".";
}

// --- shared libraries --------------------------------------------------------------------

// Windows binds a library's imports when it loads it.
void* LoadSharedLibrary(const char* fileName) {
    // Returns the module handle as an opaque pointer, null when loading fails.
    return reinterpret_cast<void*>(LoadLibraryW(Wide(fileName).c_str()));
}

void* SharedLibraryFunction(void* library, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

// --- machine -----------------------------------------------------------------------------

int64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // Returns 0 when the query fails; the total is clamped so it fits int64_t.
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return static_cast<int64_t>(
        std::min<DWORDLONG>(status.ullTotalPhys, std::numeric_limits<int64_t>::max()));
}

int32_t ProcessorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    // Counts the processors in this process's affinity mask, at least 1; example: mask 0b1011
    // gives 3.
    return std::max(1, std::popcount(static_cast<uint64_t>(process)));
}

uint32_t ProcessId() {
    return GetCurrentProcessId();
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    // If localtime_s fails, the zero-initialised struct is returned.
    localtime_s(&local, &when);
    return local;
}

// Large pages need a privilege that ordinary accounts lack: plain pages either way.
void* AllocatePages(uint64_t size, bool) {
    // On 32-bit builds a size beyond SIZE_T is refused before it could be truncated. Memory is
    // reserved and committed in one call and reads as zero.
    if (size > std::numeric_limits<SIZE_T>::max()) return nullptr;
    return VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_RESERVE | MEM_COMMIT,
                        PAGE_READWRITE);
}

void FreePages(void* pages, uint64_t) {
    // MEM_RELEASE takes size 0 and frees the whole allocation, so the base must be the address
    // AllocatePages returned.
    VirtualFree(pages, 0, MEM_RELEASE);
}

// Decommitted and committed again: committing takes no memory until a page is touched, and a
// touched page then reads as zero, as on POSIX.
void DiscardPages(void* start, uint64_t size) {
    const auto bytes = static_cast<SIZE_T>(size);
    // The range must lie within one allocation. If decommitting fails, the pages keep their
    // contents.
    if (VirtualFree(start, bytes, MEM_DECOMMIT)) {
        VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE);
    }
}

uint64_t PageSize() {
    // Queried once; the static initialisation is thread-safe.
    static const uint64_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<uint64_t>(info.dwPageSize);
    }();
    return size;
}

// --- the program and its terminal -------------------------------------------------------

void IgnoreBrokenPipes() {
    // Windows raises no signal for a closed pipe: the write fails by itself.
}

bool IsTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

namespace {

// Guards stopHandler, both in the console callback and when it is set or cleared.
std::mutex stopLock;
// A single handler serves the process: each TStopRequests replaces the previous pointer and clears
// it on destruction.
std::function<void(int)>* stopHandler = nullptr;

// The system calls it on a thread of its own for each console event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    // The lock is held while the handler runs, so the destructor cannot clear and free it
    // mid-call. FALSE lets the next handler in the chain take the event. Ctrl-C becomes SIGINT;
    // every other event becomes SIGTERM.
    std::lock_guard guard(stopLock);
    if (stopHandler == nullptr) return FALSE;
    (*stopHandler)(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

}  // namespace

struct TStopRequests::TState {
    std::function<void(int)> onRequest;
};

TStopRequests::TStopRequests(std::function<void(int signal)> onRequest)
    : state_(std::make_unique<TState>()) {
    // The std::function lives in heap state whose address stays fixed, and it is published only
    // after it holds the callback.
    state_->onRequest = std::move(onRequest);
    {
        std::lock_guard guard(stopLock);
        stopHandler = &state_->onRequest;
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopRequests::~TStopRequests() {
    // The callback is unregistered first; taking the lock then waits for any call in progress
    // before the pointer is cleared.
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    std::lock_guard guard(stopLock);
    stopHandler = nullptr;
}

}  // namespace velkaro::platform
