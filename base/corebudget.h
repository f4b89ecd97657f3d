// One budget of processor cores for the whole process. Each conversion in progress holds one;
// a conversion may borrow another for a helper thread only while one is free. A batch that
// already keeps every core busy so starts no helpers, and the callers' threads and ours do
// not fight over cores.
#pragma once

#include <cstdint>
#include <optional>

namespace velkaro {

class TCoreLease {
  public:
    // Counts a core for the calling conversion; it runs whether or not one is free.
    static TCoreLease ForCall();
    // A core for a helper thread when one is free, else nothing.
    static std::optional<TCoreLease> TrySpare();

    TCoreLease(TCoreLease&& other) noexcept : held_(other.held_) { other.held_ = false; }
    TCoreLease& operator=(TCoreLease&& other) noexcept;
    TCoreLease(const TCoreLease&) = delete;
    TCoreLease& operator=(const TCoreLease&) = delete;
    ~TCoreLease();

  private:
    TCoreLease() = default;
    bool held_ = true;
};

// The cores this process may run on (its affinity mask), at least 1.
int32_t AvailableCores();

// Cores counted as held right now (for tests).
int32_t CoresInUse();

}  // namespace velkaro
