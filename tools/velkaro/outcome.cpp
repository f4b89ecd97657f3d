/*
 * Turns one picture's FileOutcome into words: a sentence for its own output line (DescribeOutcome)
 * and a short kind for counting results in the summary (OutcomeKind). Both functions test the
 * special cases (not run, cancelled, refused for size, refused under --strict) before switching on
 * the result code. As a result, a code of 3 that carries a size refusal is worded as a refusal,
 * not as a conversion failure.
 */
#include "tools/velkaro/outcome.h"

#include "formats/filetypes.h"
#include "formats/toolkit/sizelimit.h"
#include "library/uDLL.h"

namespace velkaro::cli {

namespace {

// Example: "refused: the picture declares 400000000 pixels, more than the limit of N (see
// --max-pixels)". Every refusal kind other than the pixel ceiling is worded as more than the
// file's data can hold.
std::string DescribeRefusal(const TSizeRefusal& refusal) {
    const std::string declared =
        "refused: the picture declares " + std::to_string(refusal.pixels) + " pixels, ";
    if (refusal.kind == TSizeRefusalKind::OverPixelCeiling)
        return declared + "more than the limit of " + std::to_string(PixelCeiling()) +
               " (see --max-pixels)";
    return declared + "more than its file's data can hold";
}

// Empty unless the content chose a reader other than the extension's; then it appends " (read as "
// followed by the format's name.
std::string ReadAsSuffix(int32_t readAs) {
    return readAs != ioNone ? " (read as " + FileTypeName(readAs) + ")" : std::string();
}

bool Refused(const FileOutcome& outcome) {
    // A refusal counts only when code 3 and a refusal kind occur together; a refusal kind with any
    // other code falls through to the switch.
    return outcome.result.code == 3 && outcome.result.sizeRefusal.kind != TSizeRefusalKind::None;
}

}  // namespace

std::string DescribeOutcome(const FileOutcome& outcome) {
    // Planned files that do not run, such as a clash or an existing copy, take the plan's reason,
    // and result is not looked at.
    if (!outcome.file.Runs()) return NotRunReason(outcome.file);
    if (outcome.result.cancelled) return "cancelled before it was written";
    if (Refused(outcome)) return DescribeRefusal(outcome.result.sizeRefusal);
    if (outcome.result.refusedForWarnings)
        return "not written (--strict): the picture loaded with warnings";
    switch (outcome.result.code) {
        case 0:
            return std::string(outcome.HasWarnings() ? "written with warnings" : "written") +
                   ReadAsSuffix(outcome.result.readAs);
        case 2:
            return "not an existing file";
        case 3:
            // An error text takes precedence over a load failure, and the last sentence covers a
            // code of 3 that has neither.
            if (!outcome.result.error.empty())
                return "could not be converted: " + outcome.result.error;
            if (outcome.result.loadFailure.kind != TLoadFailureKind::None)
                return "did not load: " + DescribeLoadFailure(outcome.result.loadFailure) +
                       ReadAsSuffix(outcome.result.readAs);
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
    // The clash test comes before Skipped, so a clashing file whose copy already exists is counted
    // as a clash.
    if (!outcome.file.clashWith.empty()) return "output name clash";
    if (outcome.Skipped()) return "skipped: copy exists";
    if (outcome.result.cancelled) return "cancelled";
    if (Refused(outcome)) return "refused for its size";
    if (outcome.result.refusedForWarnings) return "not written: loaded with warnings (--strict)";
    switch (outcome.result.code) {
        case 0:
            return outcome.HasWarnings() ? "written with warnings" : "written";
        case 2:
            return "not an existing file";
        case 3:
            return "could not be converted";
        case 4:
            return "in the output folder already";
        case 5:
            return "output folder missing";
        // Unknown codes keep their number, so distinct unexpected codes are counted separately in
        // the summary.
        default:
            return "code " + std::to_string(outcome.result.code);
    }
}

}  // namespace velkaro::cli
