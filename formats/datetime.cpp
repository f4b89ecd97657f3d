#include "formats/datetime.h"

#include <ctime>

namespace velkaro {

TIEDateTime TIEDateTime::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TIEDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

}  // namespace velkaro
