// Everything that asks the operating system: files and their names, temporary files, shared
// libraries, memory, processors, the command line, the terminal and requests to stop.
// platform_posix.cpp and platform_windows.cpp implement it; no other file has code for one
// system only.
//
// Paths are UTF-8 byte strings throughout. POSIX takes them as they are; Windows turns them
// into UTF-16 for its wide file functions, so any name works there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkaro::platform {

// --- names -------------------------------------------------------------------------------

// Characters after which a file name starts: "/" on POSIX; "\", "/" and ":" on Windows.
bool IsPathSeparator(char c);
// The separator put between a folder and a name: "/" on POSIX, "\" on Windows.
char FolderSeparator();

// A path as a caller of the C export passes it: UTF-8 on POSIX, the system's ANSI code page
// on Windows. Returned as UTF-8.
std::string PathFromCaller(const char* path);

// The program's arguments after its name, UTF-8: argv on POSIX; on Windows the UTF-16
// command line, so that names the ANSI code page cannot spell arrive intact.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A path as the file system tells names apart, so that two names of one file compare equal:
// unchanged on POSIX; upper-cased on Windows, whose file systems ignore case.
std::string ComparableName(const std::string& path);

// Between our UTF-8 paths and std::filesystem, whose narrow strings are not UTF-8 on Windows.
std::filesystem::path FileSystemPath(const std::string& path);
std::string PathString(const std::filesystem::path& path);

// --- what a path names ------------------------------------------------------------------

// Absolute, taken against the current folder, with "." and ".." resolved by name (links are
// not followed). Empty when it cannot be expanded.
std::string ExpandPath(const std::string& path);

// The folder part of an expanded path, keeping the root ("/", "C:\") when that is all.
std::string ParentFolder(const std::string& path);

enum class TPathKind { Missing, File, Folder, Other };
TPathKind KindOf(const std::string& path);

// Which file or folder a path leads to, however it is spelled: device and file number.
struct TFileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const TFileIdentity&) const = default;
};
std::optional<TFileIdentity> IdentityOf(const std::string& path);

// Whether this process may create files in `folder`; LastErrorText() says why not.
bool CanCreateFilesIn(const std::string& folder);

// Bytes a new file in `folder` may still take; nothing when the system does not say.
std::optional<uint64_t> FreeBytesIn(const std::string& folder);

// --- files -------------------------------------------------------------------------------

enum class TOpenMode {
    Read,       // an existing file; other programs may read it meanwhile, not write it
    Create,     // created or emptied, read-write
    ReadWrite,  // an existing file
};
enum class TSeekFrom { Start, Current, End };

// An open file. Failures return false or -1; LastErrorText() then says why.
class TSystemFile {
  public:
    TSystemFile();
    ~TSystemFile();
    TSystemFile(const TSystemFile&) = delete;
    TSystemFile& operator=(const TSystemFile&) = delete;

    // Folders are refused.
    bool Open(const std::string& path, TOpenMode mode);
    // A new read-write file in `folder` that nothing else may open and that is gone when it
    // is closed or the process ends, however it ends. Its name, from `makeName` (asked again
    // while taken), exists on POSIX file systems without unnamed files for an instant only, and
    // on Windows as long as the file is open.
    bool OpenTemporary(const std::string& folder, const std::function<std::string()>& makeName);
    bool IsOpen() const;
    // False when closing fails, that is, when written bytes may be lost.
    bool Close();

    // Each moves all bytes asked for, but at the end of the file; -1 on failure.
    int64_t Read(void* buffer, int64_t count);
    int64_t Write(const void* buffer, int64_t count);
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
    int64_t WriteAt(int64_t offset, const void* buffer, int64_t count);
    // Writes `count` pieces of `pieceBytes` bytes each from `offset` on, gathered into few
    // system calls. False on failure.
    bool WritePiecesAt(int64_t offset, const uint8_t* const* pieces, int count, int64_t pieceBytes);
    // The new position, -1 on failure.
    int64_t Seek(int64_t offset, TSeekFrom from);
    int64_t Size();
    bool SetSize(int64_t size);

  private:
    struct THandle;
    std::unique_ptr<THandle> handle_;
};

// A file written beside `target` under a passing name and put in its place in one step by
// Commit, so that a failed write leaves no partial file and keeps an older file of that name.
// Each call raises EInOutError "Cannot write <target>: <reason>" on failure; destroying an
// uncommitted replacement removes its file.
class TFileReplacement {
  public:
    explicit TFileReplacement(const std::string& target);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    void Write(const void* data, int64_t count);
    void Commit();

  private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// The reason the last failing call of this thread gave ("No space left on device").
std::string LastErrorText();

// The system's folder for temporary files: $TMPDIR, else /tmp; GetTempPath on Windows.
std::string SystemTemporaryFolder();

// --- shared libraries --------------------------------------------------------------------

// Loads the shared library `fileName`, found where the system looks for libraries, with every
// function it uses bound now; nullptr when it cannot be loaded.
void* LoadSharedLibrary(const char* fileName);
// The address of the function `symbol` in a library from LoadSharedLibrary; nullptr when it
// has none.
void* SharedLibraryFunction(void* library, const char* symbol);

// --- machine -----------------------------------------------------------------------------

// Total physical memory in bytes, 0 when it cannot be learned.
int64_t PhysicalMemoryBytes();
// Processors this process may run on, at least 1.
int32_t ProcessorCount();
uint32_t ProcessId();
// `when` in the local time zone.
std::tm LocalTime(std::time_t when);

// Zero-filled whole pages straight from the system, nullptr when none are left. With
// `largePages`, a hint that the block is filled at once (the system may back it with large
// pages); without, it is given back a part at a time with DiscardPages.
void* AllocatePages(uint64_t size, bool largePages);
void FreePages(void* pages, uint64_t size);
// The system keeps no memory for the whole pages in [start, start + size) of a block from
// AllocatePages until they are written again; they then read as zero.
void DiscardPages(void* start, uint64_t size);
uint64_t PageSize();

// --- the program and its terminal -------------------------------------------------------

// A closed standard output (velkaro ... | head) shows as a failing write instead of ending
// the process. Call once at start.
void IgnoreBrokenPipes();
bool IsTerminal(std::FILE* stream);

// While it lives, requests to stop the process (Ctrl-C and SIGTERM on POSIX; Ctrl-C,
// Ctrl-Break and the console closing on Windows) no longer end it but reach `onRequest` on a
// thread of its own, with SIGINT or SIGTERM. Create it before any other thread; one at a time.
class TStopRequests {
  public:
    explicit TStopRequests(std::function<void(int signal)> onRequest);
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

  private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace velkaro::platform
