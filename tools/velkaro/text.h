// Small text helpers for the tool's output formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkaro::cli {

// A JSON string literal, quotes included.
std::string JsonString(const std::string& text);
// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text);
// "50 28 16" or "[50,28,16]".
std::string JoinNumbers(const std::vector<int32_t>& numbers, const char* separator);
// 1234567 → "1.23 MB"; 45300 → "45.3 KB"; 512 → "512 B" (units of 1000).
std::string HumanBytes(int64_t bytes);
// 75.4 → "1:15"; 3725 → "1:02:05".
std::string HumanDuration(double seconds);

}  // namespace velkaro::cli
