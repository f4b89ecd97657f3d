#include "tools/velkaro/info_details.h"

#include <variant>

#include "formats/formattable.h"
#include "formats/ioparams.h"
#include "tools/velkaro/text.h"

namespace velkaro::cli {

InfoDetail Detail(const std::string& key, int value) {
    return Detail(key, int64_t{value});
}

InfoDetail Detail(const std::string& key, int64_t value) {
    return {key, std::to_string(value), std::to_string(value)};
}

InfoDetail Detail(const std::string& key, bool value) {
    return {key, value ? "yes" : "no", value ? "true" : "false"};
}

InfoDetail Detail(const std::string& key, const std::string& value) {
    return {key, value, JsonString(value)};
}

std::vector<InfoDetail> FormatDetails(const TIOParamsVals& params) {
    std::vector<InfoDetail> details;
    const TFormatRow* row = FindFormatRow(params.FileType);
    if (!row || !row->details) return details;
    for (const TFormatDetail& detail : row->details(params)) {
        std::visit([&](const auto& value) { details.push_back(Detail(detail.key, value)); },
                   detail.value);
    }
    return details;
}

}  // namespace velkaro::cli
