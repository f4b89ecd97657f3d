// What happened to one picture of a batch, and the words for it.
#pragma once

#include <cstdint>
#include <string>

#include "library/batchplan.h"
#include "library/uDLL.h"

namespace velkaro::cli {

struct FileOutcome {
    PlannedFile file;
    ResizeResult result;  // not run when the file clashes or its copy exists
    int64_t inputBytes = 0;
    double milliseconds = 0;
    bool started = false;  // false for pictures a stop signal kept from starting

    bool Written() const { return file.Runs() && result.code == 0; }
    // Warnings count for pictures that were written, or that --strict kept from being written.
    bool HasWarnings() const {
        return (Written() || result.refusedForWarnings) && !result.loadWarnings.Empty();
    }
    bool Skipped() const { return file.copyExists; }
    int64_t TargetBytes() const { return int64_t{result.desiredKB} * 1000; }
};

// "written" or what went wrong, in words.
std::string DescribeOutcome(const FileOutcome& outcome);
// A few words naming the kind of result, for counting in the summary.
std::string OutcomeKind(const FileOutcome& outcome);

}  // namespace velkaro::cli
