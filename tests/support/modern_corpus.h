// The real HEIF photos of tests/data/modern.
#pragma once

#include <string>

namespace velkaro::testing {

inline std::string ModernCorpusFile(const std::string& name) {
    return std::string(VELKARO_TEST_DATA) + "/modern/" + name;
}

}  // namespace velkaro::testing
