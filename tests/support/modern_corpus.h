// The real HEIF photos of the shared corpus: tests/data/modern after the corpus is copied into
// the repository, else ../shared/corpus/modern; tests skip when neither holds them.
#pragma once

#include <filesystem>
#include <string>

namespace velkaro::testing {

inline std::string ModernCorpusFile(const std::string& name) {
    for (const std::string& folder : {std::string(VELKARO_TEST_DATA) + "/modern",
                                      std::string(VELKARO_CORPUS_DIR) + "/modern"}) {
        if (std::filesystem::exists(folder + "/" + name)) return folder + "/" + name;
    }
    return {};
}

}  // namespace velkaro::testing
