/*
 * Takes the target size as a ceiling: a bisection for the highest quality that fits, a smaller box
 * when quality 5 is still over, and the words for giving up.
 */
#include "library/ceiling.h"

#include <algorithm>
#include <cmath>

namespace velkaro {

QualitySearchResult SearchQualityAtMost(int64_t targetBytes,
                                        const std::function<int64_t(int32_t quality)>& encodeAt) {
    QualitySearchResult search;
    int32_t lo = kLowestCeilingQuality;
    int32_t hi = 100;
    int32_t best = 0;
    while (lo <= hi) {
        const int32_t quality = (lo + hi) / 2;
        search.qualitiesTried.push_back(quality);
        if (encodeAt(quality) <= targetBytes) {
            best = quality;
            lo = quality + 1;
        } else {
            hi = quality - 1;
        }
    }
    const int32_t last = search.qualitiesTried.back();
    // Example: a picture that fits up to quality 70 tries 52, 76, 64, 70, 73, 71; since 71 was
    // last, 70 is encoded again. When nothing fits, best stays 0 and the last trial, after 52, 28,
    // 16, 10, 7, is 5.
    if (best != 0 && best != last) {
        search.qualitiesTried.push_back(best);
        encodeAt(best);
    }
    search.finalQuality = search.qualitiesTried.back();
    return search;
}

TBoxSize ShrunkBox(TBoxSize current, int64_t smallestBytes, int64_t targetBytes) {
    const double ratio = static_cast<double>(targetBytes) / static_cast<double>(smallestBytes);
    // Example: 400000 bytes for a 100000-byte target gives ratio 0.25 and scale 0.475, so 2000 x
    // 1500 becomes 950 x 712; the 0.9 cap makes each try shrink.
    const double scale = std::min(0.9, std::sqrt(ratio) * 0.95);
    const TBoxSize next{static_cast<int32_t>(current.width * scale),
                        static_cast<int32_t>(current.height * scale)};
    if (next.width < 1 || next.height < 1) return {};
    return next;
}

std::string OverCeilingText(TBoxSize encoded, int64_t smallestBytes, int64_t targetBytes,
                            bool shrunk) {
    const std::string over = std::to_string(smallestBytes) + " bytes, over the ceiling of " +
                             std::to_string(targetBytes) + " bytes";
    const std::string lowest = std::to_string(kLowestCeilingQuality);
    if (shrunk)
        return "even a copy of " + std::to_string(encoded.width) + " x " +
               std::to_string(encoded.height) + " pixels at quality " + lowest + " takes " + over;
    return "even the lowest quality, " + lowest + ", gives " + over +
           " (shrinking the box to fit is off)";
}

}  // namespace velkaro
