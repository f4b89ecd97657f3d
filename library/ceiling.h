// A target size taken as a ceiling: the highest quality whose encoding is not larger than it,
// and a smaller box for a picture that does not fit even at the lowest quality.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "library/qualitysearch.h"

namespace velkaro {

// The lowest quality the ceiling search tries.
constexpr int32_t kLowestCeilingQuality = 5;

// Bisects the qualities 5..100 for the highest whose encoding is at most `targetBytes`
// (assuming the size grows with the quality). As with SearchQuality the last encoding made is
// the result: the best fitting one, encoded again when a later trial was over; when none fits,
// the one at quality 5.
QualitySearchResult SearchQualityAtMost(int64_t targetBytes,
                                        const std::function<int64_t(int32_t quality)>& encodeAt);

struct TBoxSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The box for the next try after a `current` picture whose smallest encoding took
// `smallestBytes`, more than `targetBytes`: the bytes go roughly with the pixels, so each side
// shrinks by the square root of the ratio, with a margin, and by at least a tenth. Empty
// (0 × 0) when a side would drop below one pixel.
TBoxSize ShrunkBox(TBoxSize current, int64_t smallestBytes, int64_t targetBytes);

// Why nothing was written: the smallest encoding of a `encoded`-sized copy is over the target.
// `shrunk` tells that smaller boxes were tried until they ran out.
std::string OverCeilingText(TBoxSize encoded, int64_t smallestBytes, int64_t targetBytes,
                            bool shrunk);

}  // namespace velkaro
