/*
 * Creates files that have no name in their folder while they are written. O_TMPFILE is tried
 * first, with a fallback to an exclusively created name when the kernel or file system lacks it.
 * OpenUnnamedFile unlinks that name at once. OpenFileToBeNamed keeps the name and reports it;
 * NameUnnamedFile later links an O_TMPFILE descriptor in through its /proc/self/fd entry.
 */
#include "base/unnamedfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velkaro {
namespace {

constexpr int kCreateAttempts = 1000;

// Errors with which a kernel or file system says it has no O_TMPFILE.
bool NoTmpFileSupport(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

int CreateExclusive(mode_t mode, int access, const std::function<std::string()>& makeName,
                    std::string& name) {
    int fd = -1;
    // A new name is tried only after EEXIST. On failure it returns -1 with errno from the last
    // open, and `name` holds the last name tried.
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        name = makeName();
        fd = ::open(name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

std::string FolderOrCurrent(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

int OpenUnnamedFile(const std::string& folder, mode_t mode,
                    const std::function<std::string()>& makeName) {
    int fd = ::open(FolderOrCurrent(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Any other error, such as EACCES, is returned at once without trying the fallback.
    if (fd >= 0 || !NoTmpFileSupport(errno)) return fd;
    std::string name;
    fd = CreateExclusive(mode, O_RDWR, makeName, name);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

int OpenFileToBeNamed(const std::string& folder, mode_t mode,
                      const std::function<std::string()>& makeName, bool* named,
                      std::string* name) {
    *named = false;
    int fd = ::open(FolderOrCurrent(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 || !NoTmpFileSupport(errno)) return fd;
    fd = CreateExclusive(mode, O_WRONLY, makeName, *name);
    *named = fd >= 0;
    return fd;
}

bool NameUnnamedFile(int fd, const std::string& name) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes linkat follow the /proc link to the open file itself. The call fails
    // if `name` already exists.
    return ::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace velkaro
