// The fields of a picture's own format (compression, pages, ...) that tools show after a
// load, each format's read from the parameter record by a function of its folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velkaro {

class TIOParamsVals;

struct TFormatDetail {
    std::string key;  // lower case with underscores, e.g. "run_length"
    std::variant<int64_t, bool, std::string> value;
};

using TFormatDetails = std::vector<TFormatDetail>;
using TFormatDetailsFunction = TFormatDetails (*)(const TIOParamsVals& params);

inline TFormatDetail Detail(std::string key, int value) {
    return {std::move(key), int64_t{value}};
}
inline TFormatDetail Detail(std::string key, bool value) {
    return {std::move(key), value};
}
inline TFormatDetail Detail(std::string key, std::string value) {
    return {std::move(key), std::move(value)};
}
// A literal is text, not the truth value its pointer would convert to.
inline TFormatDetail Detail(std::string key, const char* value) {
    return {std::move(key), std::string(value)};
}

}  // namespace velkaro
