// Progress and summary output of a batch.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/velkaro/outcome.h"

namespace velkaro::cli {

enum class Verbosity { kQuiet, kNormal, kVerbose };

// Totals of a finished batch.
struct BatchSummary {
    int total = 0;  // pictures that ran
    int written = 0;
    int writtenWithWarnings = 0;                        // of those written
    int skipped = 0;                                    // their copies existed already
    int notStarted = 0;                                 // kept from starting by a stop signal
    std::vector<std::pair<std::string, int>> failures;  // description, count
    int64_t inputBytes = 0;
    int64_t outputBytes = 0;
    double meanDistancePercent = 0;  // |output − target| / target over written files
    double worstDistancePercent = 0;
    std::string worstFile;
    double seconds = 0;
    std::map<std::string, int> passedOver;  // folder files without a decoder, by extension

    static BatchSummary From(const std::vector<FileOutcome>& outcomes, double seconds);
    std::string Format() const;
    bool AllDone() const { return written + skipped == total; }
};

// "  passed over N files ... (.txt 2, .xyz 1)" and a line break, or empty when there are none.
std::string PassedOverLine(const std::map<std::string, int>& passedOver);

// On a terminal: one line rewritten in place with done/total, rate, elapsed and time left.
// Otherwise: one line per picture. Errors and warnings always get lines of their own (on
// stderr).
// Thread-safe: workers report from several threads.
class ProgressDisplay {
  public:
    ProgressDisplay(int total, Verbosity verbosity, bool terminal, FILE* out, FILE* err);
    void FileDone(const FileOutcome& outcome, const std::string& outputPath);
    void Finish();  // clears the status line

  private:
    std::string StatusLine() const;
    void ClearStatusLine();

    std::mutex mutex_;
    const int total_;
    int done_ = 0;
    const Verbosity verbosity_;
    const bool terminal_;
    FILE* const out_;
    FILE* const err_;
    bool statusShown_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace velkaro::cli
