// Ctrl-C and kill during a batch: the first SIGINT or SIGTERM stops starting new pictures
// and lets the running ones finish; a second one cancels those too.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace velkaro::cli {

class StopSignals {
  public:
    // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts from
    // now on, and waits for them on a thread of its own. Create it before the workers.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const std::atomic<bool>& StopStarting() const { return stopStarting_; }
    const std::atomic<bool>& CancelRunning() const { return cancelRunning_; }
    // The first signal received, or 0.
    int Signal() const { return signal_.load(); }

  private:
    void Wait();

    sigset_t signals_{};
    sigset_t previousMask_{};
    std::atomic<bool> stopStarting_{false};
    std::atomic<bool> cancelRunning_{false};
    std::atomic<int> signal_{0};
    std::atomic<bool> finished_{false};
    std::thread waiter_;
};

}  // namespace velkaro::cli
