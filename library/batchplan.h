// Turning the files and folders named for a batch into the list of conversions to run, and
// where each copy goes. The tool and the Python package plan alike.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velkaro {

struct PlannedFile {
    std::string source;       // as found (a named path or a path inside a named folder)
    std::string saveFolder;   // folder that receives the copy; made when missing
    std::string outputPath;   // the copy, OutputPathFor(saveFolder, source)
    std::string clashWith;    // set when an earlier source already takes outputPath
    bool copyExists = false;  // skipping existing copies, and outputPath is there

    bool Runs() const { return clashWith.empty() && !copyExists; }
};

struct PlanOptions {
    bool recursive = false;     // also the pictures in subfolders of named folders
    bool flat = false;          // every copy straight into the output folder
    bool skipExisting = false;  // leave sources whose copy exists (resuming a stopped run)
};

struct Plan {
    std::vector<PlannedFile> files;
    // Files inside the named folders that no decoder reads, by lower-case extension with its
    // dot ("" for none).
    std::map<std::string, int> passedOver;
    // Named folders that are the output folder or lie inside it; nothing in them is taken.
    std::vector<std::string> insideOutput;
};

// Named files are always taken (a missing one too: the library reports it) and copied
// straight into `outputFolder`; inside folders only files with a readable picture extension,
// optionally descending, the others are counted. A picture found in a subfolder of a named
// folder has its copy in the same subfolder below `outputFolder` (a/b/x.jpg into
// OUT/a/b/x.jpg) unless `flat`; the output folder itself is never searched. Order: as named,
// folder contents sorted by name. `outputFolder` should exist, so that it can be told apart.
Plan MakePlan(const std::vector<std::string>& paths, const std::string& outputFolder,
              const PlanOptions& options);

// Why a planned file is not converted, in words; empty when it runs.
std::string NotRunReason(const PlannedFile& file);

// True when the extension of `path` belongs to a format the library can read.
bool HasPictureExtension(const std::string& path);

}  // namespace velkaro
