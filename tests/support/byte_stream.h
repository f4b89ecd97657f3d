// A memory stream holding given bytes, positioned at its start, for feeding readers.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/streams.h"

namespace velkaro::testing {

inline TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

}  // namespace velkaro::testing
