// One budget of processor cores for the whole process. Each conversion in progress holds one;
// a conversion may borrow another for a helper thread only while one is free. A batch that
// already keeps every core busy so starts no helpers, and the callers' threads and ours do
// not fight over cores.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace velkaro {

class TCoreLease {
  public:
    // Counts a core for the calling thread, unless a lease of this kind already counts it
    // (a batch worker holding one across its pictures, so that the gaps between them do not
    // look like free cores); the work runs whether or not a core is free. Release it on the
    // thread that took it.
    static TCoreLease ForCall();
    // A core for a helper thread when one is free, else nothing.
    static std::optional<TCoreLease> TrySpare();

    TCoreLease(TCoreLease&& other) noexcept
        : held_(std::exchange(other.held_, false)),
          countsThread_(std::exchange(other.countsThread_, false)) {}
    TCoreLease& operator=(TCoreLease&& other) noexcept;
    TCoreLease(const TCoreLease&) = delete;
    TCoreLease& operator=(const TCoreLease&) = delete;
    ~TCoreLease();

  private:
    TCoreLease(bool held, bool countsThread) : held_(held), countsThread_(countsThread) {}
    void Release();

    bool held_ = false;
    bool countsThread_ = false;  // the lease that counts its thread
};

// The cores this process may run on (its affinity mask), at least 1.
int32_t AvailableCores();

// Cores counted as held right now (for tests).
int32_t CoresInUse();

}  // namespace velkaro
