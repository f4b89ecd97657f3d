// The ranges the conversion brings its numbers into, and the words that tell a caller when a
// value was moved into its range.
#pragma once

#include <cstdint>
#include <string>

namespace velkaro {

enum class TSetting { BoxWidth, BoxHeight, Sharpen, TargetKB };

struct TSettingRange {
    int32_t lowest;
    int32_t highest;
};

TSettingRange RangeOf(TSetting setting);
int32_t ClampSetting(TSetting setting, int64_t value);

// Empty when `value` lies in its range, else one sentence naming the value as the caller wrote
// it (`spelled`, "--kb 2000" or "kb=2000") and the value used instead:
// "--kb 2000 is above the largest target, 500 KB: using 500".
std::string RangeNote(TSetting setting, int64_t value, const std::string& spelled);

}  // namespace velkaro
