/*
 * Expands the paths named for a batch into an ordered list of conversions. Named non-folders are
 * taken as they are. Named folders are listed by CollectFolder, which keeps files whose extension
 * has a reader and counts the others by extension. The output folder's identity is found once and
 * compared by identity, not spelling, to set aside named folders inside it and to skip it while
 * descending. Each source then gets its save folder and output path; repeated sources are dropped,
 * and output-name clashes and existing copies are marked for NotRunReason.
 */
#include "library/batchplan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/platform.h"
#include "formats/registry.h"
#include "library/uDLL.h"

namespace fs = std::filesystem;

namespace velkaro {

bool HasPictureExtension(const std::string& path) {
    const std::string extension = platform::PathString(platform::FileSystemPath(path).extension());
    if (extension.empty()) return false;
    const auto format = FindFormatByExtension(extension);
    if (!format) return false;
    // A built-in entry carries a (placeholder) reader only when the library has a decoder.
    return static_cast<bool>(format->Reader);
}

namespace {

using FolderId = platform::TFileIdentity;

// A folder's identity, so that two spellings of it (or a link to it) compare equal.
std::optional<FolderId> FolderIdentityOf(const fs::path& folder) {
    const std::string path = platform::PathString(folder);
    if (platform::KindOf(path) != platform::TPathKind::Folder) return std::nullopt;
    return platform::IdentityOf(path);
}

// Climbs from the canonical folder to the root, comparing each level's identity with the output's,
// so the output folder and any folder below it answer true. No output identity, or a failed
// canonical form, gives false. The root is its own parent, which ends the loop.
bool IsInside(const fs::path& folder, const std::optional<FolderId>& output) {
    if (!output) return false;
    std::error_code ec;
    fs::path path = fs::canonical(folder, ec);
    if (ec) return false;
    for (;;) {
        if (FolderIdentityOf(path) == output) return true;
        if (path == path.parent_path()) return false;
        path = path.parent_path();
    }
}

struct FoundFile {
    std::string path;
    fs::path folderBelowRoot;  // the subfolder of the named folder that holds it
};

// Sorts only this folder's finds, by full path, before appending them, so earlier named paths keep
// their place in out. A listing error ends the walk quietly.
void CollectFolder(const fs::path& folder, bool recursive, const std::optional<FolderId>& output,
                   std::vector<FoundFile>& out, std::map<std::string, int>& passedOver) {
    std::vector<FoundFile> found;
    std::error_code ec;
    auto add = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        // Folders, other non-regular entries and entries whose type cannot be read are neither
        // taken nor counted.
        if (!entry.is_regular_file(typeError)) return;
        const std::string path = platform::PathString(entry.path());
        // Example: folder A and file A/b/c/x.png give b/c, while a file directly in A gives ".",
        // which SaveFolderFor treats as no subfolder.
        if (HasPictureExtension(path))
            found.push_back({path, entry.path().parent_path().lexically_relative(folder)});
        else
            ++passedOver[FileExtensionOf(platform::PathString(entry.path().filename()))];
    };
    const auto options = fs::directory_options::skip_permission_denied;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code typeError;
            // Copies are never read back as sources.
            if (it->is_directory(typeError) && output && FolderIdentityOf(it->path()) == output)
                it.disable_recursion_pending();
            else
                add(*it);
        }
    } else {
        for (fs::directory_iterator it(folder, options, ec), end; !ec && it != end;
             it.increment(ec))
            add(*it);
    }
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    out.insert(out.end(), found.begin(), found.end());
}

std::string SaveFolderFor(const std::string& outputFolder, const fs::path& folderBelowRoot,
                          bool flat) {
    if (flat || folderBelowRoot.empty() || folderBelowRoot == ".") return outputFolder;
    return platform::PathString(platform::FileSystemPath(outputFolder) / folderBelowRoot);
}

}  // namespace

Plan MakePlan(const std::vector<std::string>& paths, const std::string& outputFolder,
              const PlanOptions& options) {
    Plan plan;
    // This is nullopt when outputFolder is not an existing folder; then no named folder is set
    // aside and no subfolder is skipped.
    const std::optional<FolderId> output = FolderIdentityOf(platform::FileSystemPath(outputFolder));
    std::vector<FoundFile> sources;
    for (const std::string& path : paths) {
        const fs::path systemPath = platform::FileSystemPath(path);
        std::error_code ec;
        // A missing path, or one whose status fails, is taken as a source for the conversion to
        // report.
        if (!fs::is_directory(systemPath, ec))
            sources.push_back({path, {}});
        else if (IsInside(systemPath, output))
            plan.insideOutput.push_back(path);
        else
            CollectFolder(systemPath, options.recursive, output, sources, plan.passedOver);
    }
    std::map<std::string, std::string> takenBy;
    std::set<fs::path> seen;  // a file named directly and found in a named folder runs once
    for (const FoundFile& found : sources) {
        std::error_code ec;
        // The first occurrence wins, whether the same file is reached through a named path, a
        // named folder or two spellings.
        if (!seen.insert(fs::weakly_canonical(platform::FileSystemPath(found.path), ec)).second)
            continue;
        PlannedFile file;
        file.source = found.path;
        file.saveFolder = SaveFolderFor(outputFolder, found.folderBelowRoot, options.flat);
        file.outputPath = OutputPathFor(file.saveFolder, found.path);
        const fs::path outputPath = platform::FileSystemPath(file.outputPath);
        const auto [it, inserted] = takenBy.emplace(
            platform::ComparableName(platform::PathString(outputPath.lexically_normal())),
            found.path);
        if (!inserted) file.clashWith = it->second;
        // Only the source that takes the name is checked on disk; a clashing one already does not
        // run, so NotRunReason reports its clash.
        file.copyExists = inserted && options.skipExisting && fs::exists(outputPath, ec);
        plan.files.push_back(std::move(file));
    }
    return plan;
}

std::string NotRunReason(const PlannedFile& file) {
    if (!file.clashWith.empty())
        return "not converted: its output name " + file.outputPath + " is already taken by " +
               file.clashWith;
    if (file.copyExists) return "skipped: its copy " + file.outputPath + " exists already";
    return {};
}

}  // namespace velkaro
