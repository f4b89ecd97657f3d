#include "tools/velkaro/plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "formats/registry.h"
#include "library/uDLL.h"

namespace fs = std::filesystem;

namespace velkaro::cli {

bool HasPictureExtension(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    if (extension.empty()) return false;
    const auto format = FindFormatByExtension(extension);
    if (!format) return false;
    // A built-in entry carries a (placeholder) reader only when the library has a decoder.
    return static_cast<bool>(format->Reader);
}

namespace {

void CollectFolder(const fs::path& folder, bool recursive, std::vector<std::string>& out,
                   std::map<std::string, int>& passedOver) {
    std::vector<std::string> found;
    std::error_code ec;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) return;
        if (HasPictureExtension(entry.path().string()))
            found.push_back(entry.path().string());
        else
            ++passedOver[FileExtensionOf(entry.path().filename().string())];
    };
    const auto options = fs::directory_options::skip_permission_denied;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end;
             it.increment(ec))
            add(*it);
    } else {
        for (fs::directory_iterator it(folder, options, ec), end; !ec && it != end;
             it.increment(ec))
            add(*it);
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

Plan MakePlan(const std::vector<std::string>& paths, bool recursive) {
    Plan plan;
    std::vector<std::string> sources;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec))
            CollectFolder(path, recursive, sources, plan.passedOver);
        else
            sources.push_back(path);
    }
    std::map<std::string, std::string> takenBy;
    std::set<fs::path> seen;  // a file named directly and found in a named folder runs once
    for (const std::string& source : sources) {
        std::error_code ec;
        if (!seen.insert(fs::weakly_canonical(source, ec)).second) continue;
        PlannedFile file{source, fs::path(OutputPathFor(".", source)).filename().string(), {}};
        auto [it, inserted] = takenBy.emplace(file.outputName, source);
        if (!inserted) file.clashWith = it->second;
        plan.files.push_back(std::move(file));
    }
    return plan;
}

}  // namespace velkaro::cli
