// Running the planned conversions on several threads.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tools/velkaro/outcome.h"
#include "tools/velkaro/plan.h"

namespace velkaro::cli {

struct BatchSettings {
    std::string outputFolder;
    int32_t width = 500, height = 500, sharpen = 4, kb = 50;
    int jobs = 1;
    bool byExtension = false;
    // Once `stop` is true no further picture starts; `cancel` stops the running ones.
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

// Converts every planned file (clashing ones are not run) and returns the outcomes in plan
// order; files not started because of a stop keep `started` false. `done` is called from
// the worker threads as each picture finishes.
std::vector<FileOutcome> RunBatch(const std::vector<PlannedFile>& plan,
                                  const BatchSettings& settings,
                                  const std::function<void(const FileOutcome&)>& done);

}  // namespace velkaro::cli
