// Command-line options of `velkaro resize`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkaro::cli {

struct ResizeOptions {
    std::vector<std::string> paths;  // files and folders as given
    std::string outputFolder;        // -o
    int32_t width = 500;
    int32_t height = 500;
    int32_t sharpen = 4;
    int32_t kb = 50;
    int jobs = 0;           // 0: one per core
    int64_t maxPixels = 0;  // 0: the library's default ceiling
    bool recursive = false;
    bool flat = false;          // every copy straight into the output folder
    bool skipExisting = false;  // leave pictures whose copy is there (resuming a run)
    bool atMost = false;        // the target is a ceiling
    bool shrinkToFit = false;   // with atMost: smaller boxes until a copy fits
    bool enlarge = true;
    bool fast = false;    // JPEGs decoded already shrunk by the codec
    bool strict = false;  // pictures that load with warnings are failures, not copies
    bool quiet = false;
    bool verbose = false;
    bool byExtension = false;  // choose readers by extension only, as the library's export does
    std::string reportPath;
    // The option that gave each number, as typed ("--kb 2000", "--box 5000x800"), for notes
    // about values brought into their range; empty for defaults.
    std::string widthGiven, heightGiven, sharpenGiven, kbGiven;
};

// Parses the arguments after "resize". On a usage error returns nothing and fills `error`.
std::optional<ResizeOptions> ParseResizeOptions(const std::vector<std::string>& args,
                                                std::string& error);

// One sentence per number given outside its range, naming the value used instead.
std::vector<std::string> RangeNotes(const ResizeOptions& options);

extern const char* const kResizeHelp;

}  // namespace velkaro::cli
