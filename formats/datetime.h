// A calendar date and time of day without a time zone, as file headers store them.
#pragma once

#include <cstdint>

namespace velkaro {

struct TIEDateTime {
    int32_t Year = 0;
    int32_t Month = 0;  // 1..12
    int32_t Day = 0;    // 1..31
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;

    // The current local date at 0:00.
    static TIEDateTime Today();

    friend bool operator==(const TIEDateTime&, const TIEDateTime&) = default;
};

}  // namespace velkaro
