// Decoding on one core while the rows are resampled on another.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/corebudget.h"
#include "formats/readoptions.h"

namespace velkaro {

// Passes a reader's rows on to another row stream through a bounded ring of rows that a
// helper thread empties, so the reader's thread only decodes. The helper starts only when the
// process has a core to spare (TCoreLease); otherwise rows go straight through.
class TRowHandOff final : public TRowStream {
  public:
    explicit TRowHandOff(TRowStream& target) : target_(target) {}
    ~TRowHandOff() override;
    TRowHandOff(const TRowHandOff&) = delete;
    TRowHandOff& operator=(const TRowHandOff&) = delete;

    bool Begin(int32_t width, int32_t height) override;
    void Row(int32_t y, const uint8_t* pixels) override;
    // With a helper, CMYK rows are converted on its thread.
    bool TakesInks() const override { return UsesHelper(); }
    void CmykRow(int32_t y, const uint8_t* inks, void* context) override;

    // Returns once every row handed over has reached the target; raises what the target
    // raised on the helper thread.
    void Drain();
    bool UsesHelper() const { return helper_.joinable(); }

  private:
    void HandOver(int32_t y, const uint8_t* bytes, size_t count, bool inks, void* context);
    void PassRowsOn();
    void StopHelper();

    TRowStream& target_;
    std::optional<TCoreLease> spareCore_;
    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t width_ = 0;
    size_t slotBytes_ = 0;  // room for a row of inks
    std::vector<uint8_t> ring_;
    struct TSlot {
        int32_t y = 0;
        bool inks = false;
        void* context = nullptr;
    };
    std::vector<TSlot> slots_;
    std::vector<uint8_t> converted_;  // a row of converted inks
    int64_t handedOver_ = 0;          // rows put into the ring
    int64_t passedOn_ = 0;            // rows the helper gave to the target
    bool closed_ = false;
    std::exception_ptr failure_;
};

}  // namespace velkaro
