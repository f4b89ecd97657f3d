/*
 * Each setting's inclusive range and the words that describe its ends live here. ClampSetting and
 * RangeNote both read RangeOf, so changing a range changes the clamping and the note together.
 */
#include "library/settingranges.h"

#include <algorithm>

namespace velkaro {

namespace {

struct TSettingWords {
    const char* smallest;  // "the smallest target"
    const char* largest;
    const char* unit;  // after the number: " KB"
};

TSettingWords WordsOf(TSetting setting) {
    switch (setting) {
        case TSetting::BoxWidth:
            return {"the narrowest box", "the widest box", " px"};
        case TSetting::BoxHeight:
            return {"the lowest box", "the highest box", " px"};
        case TSetting::Sharpen:
            return {"the weakest sharpening (none)", "the strongest sharpening", ""};
        case TSetting::TargetKB:
            return {"the smallest target", "the largest target", " KB"};
    }
    // Reached only for a value outside the enumeration; it pairs with the {0, 0} range below.
    return {"", "", ""};
}

}  // namespace

TSettingRange RangeOf(TSetting setting) {
    switch (setting) {
        case TSetting::BoxWidth:
        case TSetting::BoxHeight:
            return {100, 2000};
        case TSetting::Sharpen:
            return {0, 20};
        case TSetting::TargetKB:
            return {5, 500};
    }
    return {0, 0};
}

int32_t ClampSetting(TSetting setting, int64_t value) {
    const TSettingRange range = RangeOf(setting);
    // Clamping in 64 bits before narrowing stops a huge value from wrapping: TargetKB 5000000000
    // becomes 500.
    return static_cast<int32_t>(std::clamp<int64_t>(value, range.lowest, range.highest));
}

std::string RangeNote(TSetting setting, int64_t value, const std::string& spelled) {
    const TSettingRange range = RangeOf(setting);
    if (value >= range.lowest && value <= range.highest) return {};
    const TSettingWords words = WordsOf(setting);
    // A low value takes the smallest words: Sharpen -3 spelled "--sharpen -3" gives "--sharpen -3
    // is below the weakest sharpening (none), 0: using 0" (Sharpen has no unit).
    const bool above = value > range.highest;
    const std::string limit = std::to_string(above ? range.highest : range.lowest);
    return spelled + " is " + (above ? "above " : "below ") +
           (above ? words.largest : words.smallest) + ", " + limit + words.unit + ": using " +
           limit;
}

}  // namespace velkaro
