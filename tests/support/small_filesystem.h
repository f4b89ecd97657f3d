// A small tmpfs mounted for one test, to make a file system full or read-only.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace velkaro::testing {

// A small tmpfs mounted for one test (root only), unmounted at the end.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& at, const std::string& size) : path_(at) {
        std::filesystem::create_directories(at);
        const std::string options = "size=" + size + ",mode=0755";
        if (::geteuid() != 0) {
            reason_ = "mounting a small file system needs root";
        } else if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("cannot mount a small file system: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Unavailable() const { return reason_; }
    const std::string& Path() const { return path_; }

    // Writes a filler file until the file system has no room left (or only `leave` bytes).
    void Fill(int64_t leave = 0) {
        const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'f');
        for (;;) {
            const int64_t room = Room();
            if (room <= leave) break;
            const size_t chunk = static_cast<size_t>(std::min<int64_t>(4096, room - leave));
            if (::write(fd, block.data(), chunk) <= 0) break;
        }
        ::close(fd);
    }
    int64_t Room() const {
        std::error_code ec;
        const auto space = std::filesystem::space(path_, ec);
        return ec ? 0 : static_cast<int64_t>(space.available);
    }
    void MakeReadOnly() {
        ASSERT_EQ(::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

  private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

// Mounting needs root: other users skip the test and are told why. CI runs as root, so there
// such a skip fails the run (.ci/run).
#define MOUNT_OR_SKIP(disk) \
    if (!(disk).Mounted()) GTEST_SKIP() << (disk).Unavailable()

}  // namespace velkaro::testing
