// What happened to one picture of a batch, and the words for it.
#pragma once

#include <cstdint>
#include <string>

#include "library/uDLL.h"
#include "tools/velkaro/plan.h"

namespace velkaro::cli {

struct FileOutcome {
    PlannedFile file;
    ResizeResult result;  // not run when the file clashes
    int64_t inputBytes = 0;
    double milliseconds = 0;
    bool started = false;  // false for pictures a stop signal kept from starting

    bool Written() const { return file.clashWith.empty() && result.code == 0; }
    int64_t TargetBytes() const { return int64_t{result.desiredKB} * 1000; }
};

// "written" or what went wrong, in words.
std::string DescribeOutcome(const FileOutcome& outcome);
// A few words naming the kind of result, for counting in the summary.
std::string OutcomeKind(const FileOutcome& outcome);

}  // namespace velkaro::cli
