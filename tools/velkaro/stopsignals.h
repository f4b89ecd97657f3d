// Ctrl-C and kill during a batch: the first SIGINT or SIGTERM stops starting new pictures
// and lets the running ones finish; a second one cancels those too.
#pragma once

#include <atomic>

#include "base/platform.h"

namespace velkaro::cli {

class StopSignals {
  public:
    // Takes over the stop requests of the process. Create it before the workers.
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const std::atomic<bool>& StopStarting() const { return stopStarting_; }
    const std::atomic<bool>& CancelRunning() const { return cancelRunning_; }
    // The first signal received, or 0.
    int Signal() const { return signal_.load(); }

  private:
    void OnRequest(int signal);

    std::atomic<bool> stopStarting_{false};
    std::atomic<bool> cancelRunning_{false};
    std::atomic<int> signal_{0};
    // Last, so that it ends before the flags it sets.
    platform::TStopRequests requests_;
};

}  // namespace velkaro::cli
