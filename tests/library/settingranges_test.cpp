/*
 * Checks two things for every setting. A value outside its allowed range yields a note that quotes
 * the value exactly as the user spelled it and names the value actually used, and ClampSetting
 * returns that same used value. In-range values at either end give an empty note and pass through
 * unchanged.
 */
#include "library/settingranges.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

TEST(SettingRanges, ValuesOutsideTheirRangeAreNamedWithTheValueUsed) {
    const struct {
        TSetting setting;
        int64_t value;
        const char* spelled;
        int32_t used;
        const char* note;  // empty: in range
    } cases[] = {
        {TSetting::TargetKB, 2000, "--kb 2000", 500,
         "--kb 2000 is above the largest target, 500 KB: using 500"},
        {TSetting::TargetKB, 1, "kb=1", 5, "kb=1 is below the smallest target, 5 KB: using 5"},
        {TSetting::TargetKB, 500, "--kb 500", 500, ""},
        {TSetting::TargetKB, 5, "--kb 5", 5, ""},
        {TSetting::BoxWidth, 5000, "--box 5000x800", 2000,
         "--box 5000x800 is above the widest box, 2000 px: using 2000"},
        {TSetting::BoxHeight, 50, "--height 50", 100,
         "--height 50 is below the lowest box, 100 px: using 100"},
        {TSetting::BoxHeight, 1LL << 40, "max_height=1099511627776", 2000,
         "max_height=1099511627776 is above the highest box, 2000 px: using 2000"},
        {TSetting::Sharpen, 25, "--sharpen 25", 20,
         "--sharpen 25 is above the strongest sharpening, 20: using 20"},
        {TSetting::Sharpen, -3, "sharpen=-3", 0,
         "sharpen=-3 is below the weakest sharpening (none), 0: using 0"},
    };
    for (const auto& c : cases) {
        // The spelled text is echoed verbatim, whether flag or key=value form. The 1 << 40 height
        // expects 2000, so the 64-bit input must be clamped rather than narrowed to 32 bits first.
        EXPECT_EQ(RangeNote(c.setting, c.value, c.spelled), c.note) << c.spelled;
        EXPECT_EQ(ClampSetting(c.setting, c.value), c.used) << c.spelled;
    }
}

}  // namespace
}  // namespace velkaro
