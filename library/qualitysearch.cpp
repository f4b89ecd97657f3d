#include "library/qualitysearch.h"

#include <cmath>
#include <future>
#include <memory>
#include <optional>

namespace velkaro {
namespace {

// Nearest integer to (lo + hi) / 2, halves going to the even neighbour.
int32_t MidpointHalfEven(int32_t lo, int32_t hi) {
    const int32_t sum = lo + hi;
    int32_t mid = sum / 2;
    if (sum % 2 != 0 && mid % 2 != 0) ++mid;
    return mid;
}

// The ratio is kept in single precision, so a size exactly 10 % off stays just outside the
// closeness rule.
float SizeRatio(int64_t size, int64_t targetBytes) {
    return static_cast<float>(static_cast<double>(size) / static_cast<double>(targetBytes));
}

// Log-size gained per quality step where only one size is known: about what camera photos
// show between qualities 50 and 90.
constexpr double kLogSizePerQuality = 0.02;

// A trial encoded on another thread; stopped and waited for when it is not wanted.
class TAsideTrial {
  public:
    TAsideTrial(const TTrialEncoder& encode, int32_t quality) : quality_(quality) {
        size_ = std::async(std::launch::async,
                           [this, &encode] { return encode(quality_, stream_, stop_); });
    }
    TAsideTrial(const TAsideTrial&) = delete;
    TAsideTrial& operator=(const TAsideTrial&) = delete;
    ~TAsideTrial() {
        stop_ = true;
        if (size_.valid()) size_.wait();
    }

    int32_t Quality() const { return quality_; }
    // Waits for the size (an error of the encoder is raised here).
    int64_t Size() { return size_.get(); }
    TMemoryStream& Stream() { return stream_; }

  private:
    int32_t quality_;
    std::atomic<bool> stop_{false};
    TMemoryStream stream_;
    std::future<int64_t> size_;
};

}  // namespace

bool TQualityBisection::Take(int64_t size) {
    tried_.push_back(quality_);
    const float ratio = SizeRatio(size, targetBytes_);
    if (ratio > 1.0f) {
        hi_ = quality_;
    } else {
        lo_ = quality_;
    }
    const int32_t next = MidpointHalfEven(lo_, hi_);
    if (next == quality_ || std::fabs(static_cast<double>(ratio) - 1.0) * 100.0 < 10.0)
        return false;
    quality_ = next;
    return true;
}

int32_t TQualityBisection::NextIf(bool over) const {
    return over ? MidpointHalfEven(lo_, quality_) : MidpointHalfEven(quality_, hi_);
}

QualitySearchResult SearchQuality(int64_t targetBytes,
                                  const std::function<int64_t(int32_t quality)>& encodeAt) {
    TQualityBisection search(targetBytes);
    while (search.Take(encodeAt(search.Current()))) {
    }
    return search.Result();
}

bool ExpectedOver(const std::vector<std::pair<int32_t, int64_t>>& known, int32_t quality,
                  int64_t targetBytes) {
    // Without a size yet: most targets lie above a quality-50 copy.
    if (known.empty()) return false;
    const std::pair<int32_t, int64_t>* below = nullptr;
    const std::pair<int32_t, int64_t>* above = nullptr;
    for (const auto& point : known) {
        if (point.first <= quality && (!below || point.first > below->first)) below = &point;
        if (point.first >= quality && (!above || point.first < above->first)) above = &point;
    }
    double logSize = 0;
    if (below && above && below->first != above->first) {
        const double t =
            static_cast<double>(quality - below->first) / (above->first - below->first);
        logSize = (1 - t) * std::log(static_cast<double>(below->second)) +
                  t * std::log(static_cast<double>(above->second));
    } else {
        const auto& nearest = below ? *below : *above;
        logSize = std::log(static_cast<double>(nearest.second)) +
                  kLogSizePerQuality * (quality - nearest.first);
    }
    return logSize > std::log(static_cast<double>(targetBytes));
}

QualitySearchResult SearchQualityAhead(int64_t targetBytes, const TTrialEncoder& encode,
                                       bool spareCore, TMemoryStream& chosen) {
    TQualityBisection search(targetBytes);
    std::vector<std::pair<int32_t, int64_t>> known;
    std::unique_ptr<TAsideTrial> aside;
    const std::atomic<bool> neverStop{false};
    for (;;) {
        const int32_t quality = search.Current();
        int64_t size = 0;
        if (aside && aside->Quality() == quality) {
            size = aside->Size();
            chosen.Clear();
            chosen.Write(aside->Stream().Memory(), aside->Stream().Size());
            aside.reset();
        } else {
            aside.reset();
            const int32_t guess = search.NextIf(ExpectedOver(known, quality, targetBytes));
            if (spareCore && guess != quality) aside = std::make_unique<TAsideTrial>(encode, guess);
            chosen.Clear();
            size = encode(quality, chosen, neverStop);
        }
        known.emplace_back(quality, size);
        if (!search.Take(size)) break;
    }
    return search.Result();
}

}  // namespace velkaro
