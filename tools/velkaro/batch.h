// Running the planned conversions on several threads.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library/batchplan.h"
#include "tools/velkaro/outcome.h"

namespace velkaro::cli {

struct BatchSettings {
    int32_t width = 500, height = 500, sharpen = 4, kb = 50;
    bool enlarge = true, atMost = false, shrinkToFit = false, fast = false, strict = false;
    int jobs = 1;
    bool byExtension = false;
    // Once `stop` is true no further picture starts; `cancel` stops the running ones.
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

// Converts every planned file that runs (making its save folder) and returns the outcomes in plan
// order; files not started because of a stop keep `started` false. `done` is called from
// the worker threads as each picture finishes.
std::vector<FileOutcome> RunBatch(const std::vector<PlannedFile>& plan,
                                  const BatchSettings& settings,
                                  const std::function<void(const FileOutcome&)>& done);

}  // namespace velkaro::cli
