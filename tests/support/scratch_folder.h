// A fresh folder under the temporary folder, removed with everything in it at the end of a test.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace velkaro::testing {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        // A name taken already is drawn again.
        for (int attempt = 0; attempt < 100 && path_.empty() && !error; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "velkaro-%08x", static_cast<unsigned>(random()));
            if (std::filesystem::create_directory(base / name, error)) path_ = base / name;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Creates (or replaces) a file with the given bytes and returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string Folder(const std::string& name) const {
        const std::string folder = *this / name;
        std::filesystem::create_directories(folder);
        return folder;
    }
    // Names of the entries directly inside `folder` (default: this folder).
    std::vector<std::string> Entries(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(
                 folder.empty() ? path_ : std::filesystem::path(folder))) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace velkaro::testing
