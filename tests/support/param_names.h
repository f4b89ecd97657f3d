// Names of the cases of parameterised tests, readable in the test list: the case's value as
// printed (through a PrintTo where its test defines one), with every character a test name
// may not hold turned into '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace velkaro::testing {

inline std::string TestNameOf(std::string text) {
    // Printed strings come quoted.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text.empty() ? "Empty" : text;
}

struct PrintedName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return TestNameOf(::testing::PrintToString(info.param));
    }
};

}  // namespace velkaro::testing
