// A libjxl decoder over a file held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct JxlDecoderStruct;

namespace velkaro {

struct TJxlDecoderDeleter {
    void operator()(JxlDecoderStruct* decoder) const;
};
using TJxlDecoder = std::unique_ptr<JxlDecoderStruct, TJxlDecoderDeleter>;

// A decoder subscribed to `events` (JxlDecoderStatus flags) with no input yet; null when
// libjxl refuses.
TJxlDecoder NewJxlDecoder(int events);
// The same with all of `file` as its input. `file` must outlive it.
TJxlDecoder NewJxlDecoder(std::span<const uint8_t> file, int events);

// Hands `file` to a decoder a step at a time: libjxl decodes what each step completes and
// asks for more (JXL_DEC_NEED_MORE_INPUT), so between steps the reader can say how far it got
// and stop. `file` must outlive it.
class TJxlStepwiseInput {
  public:
    TJxlStepwiseInput(JxlDecoderStruct* decoder, std::span<const uint8_t> file);

    // Hands the first step over; false when libjxl refuses it.
    bool Start() { return Offer(0); }
    // Hands the next step over after what libjxl left unread of the last one; false when the
    // file was handed over whole already (it ends early) or libjxl refuses.
    bool Next();
    // The share of the file libjxl has taken, in percent.
    int32_t PercentTaken() const;

  private:
    bool Offer(size_t from);

    JxlDecoderStruct* decoder_;
    std::span<const uint8_t> file_;
    size_t step_;
    size_t taken_ = 0;   // bytes libjxl is done with
    size_t handed_ = 0;  // bytes handed over so far
};

}  // namespace velkaro
