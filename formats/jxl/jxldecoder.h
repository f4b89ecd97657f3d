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

// A decoder subscribed to `events` (JxlDecoderStatus flags) with all of `file` as its input;
// null when libjxl refuses. `file` must outlive it.
TJxlDecoder NewJxlDecoder(std::span<const uint8_t> file, int events);

}  // namespace velkaro
