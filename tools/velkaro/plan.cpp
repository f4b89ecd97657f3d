/*
 * Builds the list of conversions from the named paths. Folders are expanded into their picture
 * files, sorted by name, and any other path is taken as named. Sources reached twice under the
 * same canonical path are dropped, and sources whose copy name an earlier source already takes are
 * marked as clashes. HasPictureExtension decides which files in a folder count, and the rest are
 * tallied by extension in passedOver.
 */
#include "tools/velkaro/plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/platform.h"
#include "formats/registry.h"
#include "library/uDLL.h"

namespace fs = std::filesystem;

namespace velkaro::cli {

bool HasPictureExtension(const std::string& path) {
    const std::string extension = platform::PathString(platform::FileSystemPath(path).extension());
    // A file without an extension, or with one the registry does not know, is not taken as a
    // picture.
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
        // Entries that are not regular files, or whose type cannot be read, are left out without
        // being counted in passedOver.
        if (!entry.is_regular_file(typeError)) return;
        const std::string path = platform::PathString(entry.path());
        if (HasPictureExtension(path))
            found.push_back(path);
        else
            ++passedOver[FileExtensionOf(platform::PathString(entry.path().filename()))];
    };
    // Folders that cannot be opened are skipped. Any other iteration error ends the walk, and the
    // files found up to then are kept.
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
    // Sorting happens per named folder, and the result is appended after earlier sources, so the
    // command-line order is kept across named paths.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

Plan MakePlan(const std::vector<std::string>& paths, bool recursive) {
    Plan plan;
    std::vector<std::string> sources;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::path systemPath = platform::FileSystemPath(path);
        // Anything that is not a directory, a missing path included, is taken as a source so the
        // library reports it.
        if (fs::is_directory(systemPath, ec))
            CollectFolder(systemPath, recursive, sources, plan.passedOver);
        else
            sources.push_back(path);
    }
    std::map<std::string, std::string> takenBy;
    std::set<fs::path> seen;  // a file named directly and found in a named folder runs once
    for (const std::string& source : sources) {
        std::error_code ec;
        // Sources are compared by weakly canonical path, which also works for missing files:
        // "a/./b.png" and "a/b.png" run once, first come first kept.
        if (!seen.insert(fs::weakly_canonical(platform::FileSystemPath(source), ec)).second)
            continue;
        PlannedFile file{
            source,
            platform::PathString(platform::FileSystemPath(OutputPathFor(".", source)).filename()),
            {}};
        // The first source keeps the name. A later one stays in the list with clashWith naming the
        // earlier source, so it can be reported.
        auto [it, inserted] = takenBy.emplace(file.outputName, source);
        if (!inserted) file.clashWith = it->second;
        plan.files.push_back(std::move(file));
    }
    return plan;
}

}  // namespace velkaro::cli
