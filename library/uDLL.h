// The resize pipeline behind the library's one export.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkaro {

// What one conversion did; ResizeImage returns only `code`.
struct ResizeResult {
    int32_t code = 3;        // 0 written, 2 no source, 3 failed, 4 same folder, 5 no save folder
    std::string outputPath;  // the JPEG written (set once the name is known)
    int32_t maxWidth = 0;    // the arguments after clamping
    int32_t maxHeight = 0;
    int32_t sharpenFactor = 0;
    int32_t desiredKB = 0;
    int32_t finalQuality = 0;  // quality of the encoding that was written
    std::vector<int32_t> qualitiesTried;
    int64_t outputBytes = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
};

struct ResizeRequest {
    std::string sourcePath;
    std::string saveFolder;
    int32_t maxWidth = 500;
    int32_t maxHeight = 500;
    int32_t sharpenFactor = 4;
    int32_t desiredKB = 50;
};

// Runs the whole conversion; never throws.
ResizeResult Resize(const ResizeRequest& request) noexcept;

}  // namespace velkaro
