/*
 * Turns per-picture outcomes into live progress output during a batch and a totals summary at its
 * end. ProgressDisplay::FileDone is called once per finished picture and serializes its work under
 * mutex_. It erases the in-place status line, prints the picture's line to out_ or its error to
 * err_, prints any warnings, then redraws the status line from done_ and the time since
 * construction. Finish clears the status line so the summary starts on a clean row.
 * BatchSummary::From folds the outcome list into counts, byte totals and target-size distances.
 * Format renders these together with the passed-over counts built by PassedOverLine.
 */
#include "tools/velkaro/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "formats/filetypes.h"
#include "library/uDLL.h"
#include "tools/velkaro/text.h"
#include "tools/velkaro/warnings.h"

namespace velkaro::cli {

// Each outcome is checked in this order and lands in exactly one group: not started, skipped,
// failed or written. Only started outcomes add to total and inputBytes.
BatchSummary BatchSummary::From(const std::vector<FileOutcome>& outcomes, double seconds) {
    BatchSummary summary;
    summary.seconds = seconds;
    std::map<std::string, int> failures;
    double distanceSum = 0;
    for (const FileOutcome& outcome : outcomes) {
        if (!outcome.started) {
            ++summary.notStarted;
            continue;
        }
        ++summary.total;
        summary.inputBytes += outcome.inputBytes;
        if (outcome.Skipped()) {
            ++summary.skipped;
            continue;
        }
        if (!outcome.Written()) {
            ++failures[OutcomeKind(outcome)];
            continue;
        }
        ++summary.written;
        if (outcome.HasWarnings()) ++summary.writtenWithWarnings;
        summary.outputBytes += outcome.result.outputBytes;
        const double target = static_cast<double>(outcome.TargetBytes());
        // Distance is a percentage of the target: an output of 110000 bytes against a target of
        // 100000 gives 10.
        const double distance =
            std::abs(static_cast<double>(outcome.result.outputBytes) - target) / target * 100;
        distanceSum += distance;
        // With >=, the last of several equal distances wins, and a worst file is still named when
        // every distance is 0.
        if (distance >= summary.worstDistancePercent) {
            summary.worstDistancePercent = distance;
            summary.worstFile = outcome.file.source;
        }
    }
    // The mean covers written files only and stays 0 when none were written, so there is no
    // division by zero.
    if (summary.written) summary.meanDistancePercent = distanceSum / summary.written;
    // std::map keeps the failure kinds in key order, so the summary lists them sorted by
    // description.
    summary.failures.assign(failures.begin(), failures.end());
    return summary;
}

std::string PassedOverLine(const std::map<std::string, int>& passedOver) {
    int count = 0;
    std::string byExtension;
    // The extensions come out in map order, and an empty key stands for files without an
    // extension.
    for (const auto& [extension, n] : passedOver) {
        count += n;
        byExtension += (byExtension.empty() ? "" : ", ") +
                       (extension.empty() ? std::string("no extension") : extension) + " " +
                       std::to_string(n);
    }
    // Empty when the counts add up to zero, including for an empty map, so callers can append the
    // result without checking.
    if (count == 0) return {};
    return "  passed over " + std::to_string(count) + " file" + (count == 1 ? "" : "s") +
           " in the folders that no decoder reads (" + byExtension + ")\n";
}

std::string BatchSummary::Format() const {
    char line[512];
    // The rate is over started pictures; a zero duration prints 0 instead of dividing.
    const double rate = seconds > 0 ? total / seconds : 0;
    const std::string skippedText =
        skipped ? ", " + std::to_string(skipped) + " skipped (their copies exist)" : "";
    // The failed count is derived rather than stored: total 10, written 7 and skipped 2 print "1
    // failed".
    std::snprintf(line, sizeof line,
                  "%d picture%s in %.2f s (%.1f per second): %d written%s, %d failed\n", total,
                  total == 1 ? "" : "s", seconds, rate, written, skippedText.c_str(),
                  total - written - skipped);
    std::string text = line;
    if (notStarted > 0)
        text += "  " + std::to_string(notStarted) + " not started: the run was stopped\n";
    if (writtenWithWarnings > 0)
        text += "  " + std::to_string(writtenWithWarnings) + " × written with warnings\n";
    for (const auto& [what, count] : failures)
        text += "  " + std::to_string(count) + " × " + what + "\n";
    text += PassedOverLine(passedOver);
    text += "  input " + HumanBytes(inputBytes) + ", output " + HumanBytes(outputBytes);
    // Without a written file, the distances and worstFile still hold their defaults, so they are
    // not printed.
    if (written) {
        std::snprintf(line, sizeof line,
                      "; distance to the target size: mean %.1f %%, worst %.1f %% (%s)",
                      meanDistancePercent, worstDistancePercent, TerminalText(worstFile).c_str());
        text += line;
    }
    return text + "\n";
}

ProgressDisplay::ProgressDisplay(int total, Verbosity verbosity, bool terminal, FILE* out,
                                 FILE* err)
    : total_(total), verbosity_(verbosity), terminal_(terminal), out_(out), err_(err) {}

// Derives rate and time left from done_ and the time since construction: 30 of 120 done in 60 s
// gives 0.5/s and about 3:00 left. Callers hold mutex_.
std::string ProgressDisplay::StatusLine() const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = elapsed > 0 ? done_ / elapsed : 0;
    // Before the first picture finishes, the rate is 0 and the time left prints as 0:00.
    const double left = rate > 0 ? (total_ - done_) / rate : 0;
    char line[160];
    std::snprintf(line, sizeof line, "[%d/%d] %.1f pictures/s, elapsed %s, left ~%s", done_, total_,
                  rate, HumanDuration(elapsed).c_str(), HumanDuration(left).c_str());
    return line;
}

void ProgressDisplay::ClearStatusLine() {
    if (statusShown_) {
        // A carriage return and then erase-to-end-of-line, so the next text starts on the row the
        // status line held.
        std::fputs("\r\033[K", err_);
        statusShown_ = false;
    }
}

void ProgressDisplay::FileDone(const FileOutcome& outcome, const std::string& outputPath) {
    std::lock_guard lock(mutex_);
    ++done_;
    const ResizeResult& r = outcome.result;
    std::string line;
    // On a terminal the status line stands for the pictures that went well; a picture read as
    // another format than its name says is worth a line even there.
    const bool lineEach =
        verbosity_ != Verbosity::kQuiet && (!terminal_ || verbosity_ == Verbosity::kVerbose);
    const bool readAs = r.readAs != ioNone;
    // Written pictures get a line when every picture does, or when they were read as another
    // format, unless the run is quiet.
    if (outcome.Written() && (lineEach || (readAs && verbosity_ != Verbosity::kQuiet))) {
        char text[256];
        std::snprintf(text, sizeof text, "%dx%d, %s, quality %d", r.outputWidth, r.outputHeight,
                      HumanBytes(r.outputBytes).c_str(), r.finalQuality);
        line = TerminalText(outcome.file.source) + " -> " + TerminalText(outputPath) + " (" +
               (readAs ? "read as " + FileTypeName(r.readAs) + ", " : std::string()) + text;
        if (verbosity_ == Verbosity::kVerbose) {
            if (r.loadShrink > 1) line += ", decoded at 1/" + std::to_string(r.loadShrink);
            line += ", qualities tried " + JoinNumbers(r.qualitiesTried, " ");
        }
        line += ")\n";
    } else if (outcome.Skipped() && lineEach) {
        line = TerminalText(outcome.file.source) + ": " + TerminalText(DescribeOutcome(outcome)) +
               "\n";
    }
    // Cleared before any output, so no text lands after the status line on the same row.
    ClearStatusLine();
    // Failures always go to err_, whatever the verbosity.
    if (!outcome.Written() && !outcome.Skipped())
        std::fprintf(err_, "velkaro: %s: %s\n", TerminalText(outcome.file.source).c_str(),
                     TerminalText(DescribeOutcome(outcome)).c_str());
    else if (!line.empty())
        std::fputs(line.c_str(), out_);
    // Said even with --quiet: the copy lacks what the warning says.
    if (outcome.HasWarnings()) {
        // out_ is flushed first, so the picture's line appears before its warnings when both
        // streams share a terminal.
        std::fflush(out_);
        PrintWarnings(err_, outcome.file.source, outcome.result.loadWarnings);
    }
    // Redrawn last and left without a newline, so the next ClearStatusLine can erase it.
    if (terminal_ && verbosity_ != Verbosity::kQuiet) {
        std::fputs(StatusLine().c_str(), err_);
        statusShown_ = true;
    }
    // Both streams are flushed while the lock is held, so one picture's output is complete before
    // another thread writes.
    std::fflush(out_);
    std::fflush(err_);
}

// Takes the same lock as FileDone, so the clear cannot interleave with a picture's output.
void ProgressDisplay::Finish() {
    std::lock_guard lock(mutex_);
    ClearStatusLine();
    std::fflush(err_);
}

}  // namespace velkaro::cli
