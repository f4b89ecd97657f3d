// Turning the paths given on the command line into the list of conversions to run.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velkaro::cli {

struct PlannedFile {
    std::string source;      // as found (a named path or a path inside a named folder)
    std::string outputName;  // file name the library will write into the output folder
    std::string clashWith;   // set when an earlier source already takes outputName
};

struct Plan {
    std::vector<PlannedFile> files;
    // Files inside the named folders that no decoder reads, by lower-case extension with its
    // dot ("" for none).
    std::map<std::string, int> passedOver;
};

// Named files are always taken (a missing one too: the library reports it); inside folders
// only files with a readable picture extension, optionally descending; the others are
// counted. Order: as named, folder contents sorted by name.
Plan MakePlan(const std::vector<std::string>& paths, bool recursive);

// True when the extension of `path` belongs to a format the library can read.
bool HasPictureExtension(const std::string& path);

}  // namespace velkaro::cli
