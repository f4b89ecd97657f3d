#include "tools/velkaro/outcome.h"

namespace velkaro::cli {

std::string DescribeOutcome(const FileOutcome& outcome) {
    if (!outcome.file.clashWith.empty())
        return "not converted: its output name " + outcome.file.outputName +
               " is already taken by " + outcome.file.clashWith;
    if (outcome.result.cancelled) return "cancelled before it was written";
    switch (outcome.result.code) {
        case 0:
            return "written";
        case 2:
            return "not an existing file";
        case 3:
            return "could not be converted (the picture did not load or has no size, or "
                   "processing, encoding or writing failed)";
        case 4:
            return "the output folder is the folder that holds this picture";
        case 5:
            return "the output folder does not exist";
        default:
            return "failed with code " + std::to_string(outcome.result.code);
    }
}

std::string OutcomeKind(const FileOutcome& outcome) {
    if (!outcome.file.clashWith.empty()) return "output name clash";
    if (outcome.result.cancelled) return "cancelled";
    switch (outcome.result.code) {
        case 0:
            return "written";
        case 2:
            return "not an existing file";
        case 3:
            return "could not be converted";
        case 4:
            return "in the output folder already";
        case 5:
            return "output folder missing";
        default:
            return "code " + std::to_string(outcome.result.code);
    }
}

}  // namespace velkaro::cli
