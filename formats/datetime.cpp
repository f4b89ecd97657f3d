/*
 * Returns today's local date, turning std::tm's years since 1900 and zero-based month into
 * calendar numbers.
 */
#include "formats/datetime.h"

#include <ctime>

#include "base/platform.h"

namespace velkaro {

TIEDateTime TIEDateTime::Today() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::LocalTime(now);
    return TIEDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

}  // namespace velkaro
