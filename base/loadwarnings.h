// What a reader tolerated in a picture that did load: damage it passed over or filled in, for
// the caller to tell the user in words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro {

enum class TLoadWarningKind : uint8_t {
    EndsEarly,    // the file ends before the picture does; the rest was filled in
    DamagedData,  // damaged picture data were passed over or repaired
    PartLeftOut,  // a damaged part beside the pixels (a thumbnail, a text chunk) was left out
    ReadInPart,   // the reader stopped part-way (its words say why); the rest is blank
};

struct TLoadWarning {
    TLoadWarningKind kind = TLoadWarningKind::DamagedData;
    std::string words;  // the reader's own words ("the lower 48 % of the picture is grey")
    int64_t count = 1;  // how often the reader said the same
};

// The warnings of one load. The same words said again count on their entry; only the first
// few different ones are kept and the rest are counted, so a file with thousands of damaged
// parts cannot make the record grow.
struct TLoadWarnings {
    static constexpr size_t kMostKept = 8;

    std::vector<TLoadWarning> kept;
    int64_t notKept = 0;  // warnings said after kMostKept different ones were kept

    void Add(TLoadWarningKind kind, std::string_view words);
    bool Empty() const { return kept.empty(); }
    // Whether a kept warning says which part of the picture is missing.
    bool SayWhatIsMissing() const;
    void Clear() { *this = {}; }
};

// The kind in words with the reader's words: "the file ends early; the lower 48 % of the
// picture is grey", "(12 times)" after words said more than once.
std::string DescribeLoadWarning(const TLoadWarning& warning);
// One line per kept warning, then "N more warnings" when some were not kept.
std::vector<std::string> DescribeLoadWarnings(const TLoadWarnings& warnings);

// Where the rows a reader did not reach lie in the picture.
enum class TMissingRows : uint8_t { Lower, Upper, Scattered };

// "the lower 48 % of the picture is grey" for `missing` rows of `total` that got `fill`
// ("grey", "black"); "the whole picture is grey" when none was reached. A share that rounds to
// 0 or 100 % while some rows are missing and some are not is said as 1 or 99 %.
std::string MissingRowsWords(int64_t missing, int64_t total, TMissingRows where,
                             std::string_view fill);

}  // namespace velkaro
