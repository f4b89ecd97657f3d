// Files that have no name in their folder while they are written, so that a process that
// dies, even by SIGKILL, leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace velkaro {

// Opens a new read-write file in `folder` with `mode`, unnamed: O_TMPFILE where the file
// system has it; else a name from `makeName` (called again while the name is taken), created
// exclusively and unlinked at once. Returns the descriptor, or -1 with errno set.
int OpenUnnamedFile(const std::string& folder, mode_t mode,
                    const std::function<std::string()>& makeName);

// Opens a new write-only file in `folder` with `mode` that can later be given a name with
// NameUnnamedFile: O_TMPFILE where the file system has it (*named false), else a name from
// `makeName` created exclusively (*named true, *name set; the caller unlinks it on failure).
int OpenFileToBeNamed(const std::string& folder, mode_t mode,
                      const std::function<std::string()>& makeName, bool* named, std::string* name);

// Links the O_TMPFILE file `fd` into the file system under `name`. False with errno set.
bool NameUnnamedFile(int fd, const std::string& name);

}  // namespace velkaro
