/*
 * Runs the planned conversions on a pool of threads. Each thread takes the next plan index from a
 * shared atomic counter and converts that file with Convert, which copies the batch settings into
 * a ResizeRequest and times the Resize call. Each outcome goes into the slot of its own plan
 * index, so the result follows plan order whatever order the files finish in. The stop flag is
 * read before each file starts, and the cancel flag is handed to every request.
 */
#include "tools/velkaro/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/corebudget.h"
#include "base/platform.h"

namespace velkaro::cli {

namespace {

// `started` is set and the input size recorded even for a file that does not run; the size is 0
// when it cannot be read.
FileOutcome Convert(const PlannedFile& file, const BatchSettings& settings) {
    FileOutcome outcome;
    outcome.file = file;
    outcome.started = true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(platform::FileSystemPath(file.source), ec);
    outcome.inputBytes = ec ? 0 : static_cast<int64_t>(size);
    // A file that does not run returns here, before any folder is made.
    if (!file.Runs()) return outcome;
    std::filesystem::create_directories(platform::FileSystemPath(file.saveFolder), ec);
    if (ec) {
        outcome.result.error = "cannot make the folder " + file.saveFolder + ": " + ec.message();
        return outcome;
    }

    ResizeRequest request;
    request.sourcePath = file.source;
    request.saveFolder = file.saveFolder;
    request.maxWidth = settings.width;
    request.maxHeight = settings.height;
    request.sharpenFactor = settings.sharpen;
    request.desiredKB = settings.kb;
    request.enlarge = settings.enlarge;
    request.atMost = settings.atMost;
    request.shrinkToFit = settings.shrinkToFit;
    request.fast = settings.fast;
    request.strict = settings.strict;
    request.cancel = settings.cancel;
    // Format detection is the opposite of --by-extension.
    request.detectFormat = !settings.byExtension;
    // The time covers only the Resize call, not the folder creation.
    const auto start = std::chrono::steady_clock::now();
    outcome.result = Resize(request);
    outcome.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

}  // namespace

std::vector<FileOutcome> RunBatch(const std::vector<PlannedFile>& plan,
                                  const BatchSettings& settings,
                                  const std::function<void(const FileOutcome&)>& done) {
    // Sized in advance so each worker writes only its own slot; indices are never shared, so no
    // lock is needed.
    std::vector<FileOutcome> outcomes(plan.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // Held across the pictures: a free core is lent to a conversion only while no worker
        // would want it.
        const TCoreLease core = TCoreLease::ForCall();
        // The atomic post-increment hands each index to exactly one worker; a worker stops once
        // the counter passes the end of the plan.
        for (size_t i = next++; i < plan.size(); i = next++) {
            // A stopped file keeps a default outcome that holds only its plan entry, and `done` is
            // not called for it.
            if (settings.stop && settings.stop->load()) {
                outcomes[i].file = plan[i];
                continue;
            }
            outcomes[i] = Convert(plan[i], settings);
            // Called on whichever worker thread finished the file, so several calls can overlap.
            done(outcomes[i]);
        }
    };
    // A jobs value below 1 counts as 1, and there are never more threads than files. For example,
    // jobs 8 with 3 files gives 3: two pool threads plus the caller. An empty plan gives 0, and
    // the caller's loop ends at once.
    const size_t threads = std::min<size_t>(std::max(settings.jobs, 1), plan.size());
    std::vector<std::jthread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();  // the calling thread works too
    // Clearing the pool joins the jthreads, so every slot is written before the outcomes are
    // returned.
    pool.clear();
    return outcomes;
}

}  // namespace velkaro::cli
