/*
 * Records what a reader tolerated, merging repeats, and turns each record into English. Add folds
 * a warning into the entry with the same kind and words, keeps at most kMostKept different entries
 * and only counts the rest. DescribeLoadWarnings words each kept entry through DescribeLoadWarning
 * and then sums up the dropped ones. MissingRowsWords builds the reader's own words about rows it
 * never reached.
 */
#include "base/loadwarnings.h"

#include <algorithm>

namespace velkaro {

void TLoadWarnings::Add(TLoadWarningKind kind, std::string_view words) {
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const TLoadWarning& warning) {
        return warning.kind == kind && warning.words == words;
    });
    if (same != kept.end()) {
        // A repeat still counts on its entry after the limit is reached, so only new words reach
        // notKept, once for each time they are said.
        ++same->count;
    } else if (kept.size() < kMostKept) {
        kept.push_back({kind, std::string(words), 1});
    } else {
        ++notKept;
    }
}

bool TLoadWarnings::SayWhatIsMissing() const {
    // Decided by the kind alone, not by the words.
    return std::any_of(kept.begin(), kept.end(), [](const TLoadWarning& warning) {
        return warning.kind == TLoadWarningKind::EndsEarly ||
               warning.kind == TLoadWarningKind::ReadInPart;
    });
}

std::string DescribeLoadWarning(const TLoadWarning& warning) {
    std::string text;
    switch (warning.kind) {
        case TLoadWarningKind::EndsEarly:
            text = "the file ends early";
            if (!warning.words.empty()) text += "; " + warning.words;
            break;
        case TLoadWarningKind::DamagedData:
            text = "some picture data are damaged";
            text += warning.words.empty() ? " and were passed over" : "; " + warning.words;
            break;
        case TLoadWarningKind::PartLeftOut:
            text = "a damaged part of the file was left out";
            if (!warning.words.empty()) text += " (" + warning.words + ")";
            break;
        case TLoadWarningKind::ReadInPart:
            text = "the picture could not be read whole";
            if (!warning.words.empty()) text += " (" + warning.words + ")";
            text += "; what is missing is blank";
            break;
    }
    // The count appears only for repeats; a single report shows its words alone.
    if (warning.count > 1) text += " (" + std::to_string(warning.count) + " times)";
    return text;
}

std::vector<std::string> DescribeLoadWarnings(const TLoadWarnings& warnings) {
    std::vector<std::string> lines;
    for (const TLoadWarning& warning : warnings.kept) lines.push_back(DescribeLoadWarning(warning));
    if (warnings.notKept > 0)
        lines.push_back(std::to_string(warnings.notKept) + " more warning" +
                        (warnings.notKept == 1 ? "" : "s"));
    return lines;
}

std::string MissingRowsWords(int64_t missing, int64_t total, TMissingRows where,
                             std::string_view fill) {
    const std::string filled = std::string(fill);
    if (total <= 0 || missing >= total) return "the whole picture is " + filled;
    // Rounded to the nearest percent: 48 of 100 rows gives (4800 + 50) / 100 = 48, while 1 of 1000
    // gives 0 and 999 of 1000 gives 100, which the clamp turns into 1 and 99.
    int64_t percent = (missing * 100 + total / 2) / total;
    percent = std::clamp<int64_t>(percent, 1, 99);
    const std::string share = std::to_string(percent) + " %";
    switch (where) {
        case TMissingRows::Lower:
            return "the lower " + share + " of the picture is " + filled;
        case TMissingRows::Upper:
            return "the upper " + share + " of the picture is " + filled;
        case TMissingRows::Scattered:
            break;
    }
    return share + " of the picture is " + filled;
}

}  // namespace velkaro
