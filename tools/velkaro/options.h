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
    bool quiet = false;
    bool verbose = false;
    bool byExtension = false;  // choose readers by extension only, as the library's export does
    std::string reportPath;
};

// Parses the arguments after "resize". On a usage error returns nothing and fills `error`.
std::optional<ResizeOptions> ParseResizeOptions(const std::vector<std::string>& args,
                                                std::string& error);

extern const char* const kResizeHelp;

}  // namespace velkaro::cli
