// The size search: the steps that choose the next quality, the search itself, and the same
// search with a spare core that encodes the quality it expects to try next beside the one
// being tried.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/streams.h"

namespace velkaro {

struct QualitySearchResult {
    int32_t finalQuality = 0;  // the quality of the last encoding made
    std::vector<int32_t> qualitiesTried;
};

// Bisection between 5 and 100 from 50, halves of the range rounded to even, until a size lands
// within 10 % of the target or the range closes; the last quality tried is the result.
class TQualityBisection {
  public:
    explicit TQualityBisection(int64_t targetBytes) : targetBytes_(targetBytes) {}

    int32_t Current() const { return quality_; }
    // The size of the current quality's copy: false when the search ends with it, else the
    // next quality becomes current.
    bool Take(int64_t size);
    // The quality that follows the current one if its copy comes out over the target (or
    // not); the current one itself when the range closes there.
    int32_t NextIf(bool over) const;
    QualitySearchResult Result() const { return {quality_, tried_}; }

  private:
    int64_t targetBytes_;
    int32_t lo_ = 5;
    int32_t hi_ = 100;
    int32_t quality_ = 50;
    std::vector<int32_t> tried_;
};

// Runs the search with `encodeAt(quality)` giving each copy's size in bytes.
QualitySearchResult SearchQuality(int64_t targetBytes,
                                  const std::function<int64_t(int32_t quality)>& encodeAt);

// Encodes `quality` into `out` (empty), stopping early once `stop` turns true; the size of
// the copy. Called from two threads at once, on different streams.
using TTrialEncoder =
    std::function<int64_t(int32_t quality, TMemoryStream& out, const std::atomic<bool>& stop)>;

// The same search, the same qualities in the same order and the same result, with `chosen`
// holding the copy of the final quality. With `spareCore` the quality the search expects to
// try next is encoded on another thread meanwhile: a right guess makes that step cost no
// wait, a wrong one only the other core's time.
QualitySearchResult SearchQualityAhead(int64_t targetBytes, const TTrialEncoder& encode,
                                       bool spareCore, TMemoryStream& chosen);

// Whether the copy at `quality` is expected to come out over the target, from the sizes
// already known (log-size taken as linear in the quality between and beyond them).
bool ExpectedOver(const std::vector<std::pair<int32_t, int64_t>>& known, int32_t quality,
                  int64_t targetBytes);

}  // namespace velkaro
