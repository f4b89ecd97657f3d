// Small text helpers for the tool's output formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkaro::cli {

// A JSON string literal, quotes included. A byte that is not part of valid UTF-8 (file names
// are bytes) becomes \udcXX, XX its value, as Python's os.fsdecode writes it, so the name can
// be recovered and the report stays valid UTF-8.
std::string JsonString(const std::string& text);
// `text` safe to print on a terminal: control characters and bytes that are not valid UTF-8
// are shown as escapes (\n, \t, \r, \xHH; U+0080..U+009F as \u0080..), so a file name
// cannot move the cursor, clear the screen or forge a line.
std::string TerminalText(const std::string& text);
// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text);
// "50 28 16" or "[50,28,16]".
std::string JoinNumbers(const std::vector<int32_t>& numbers, const char* separator);
// 1234567 → "1.23 MB"; 45300 → "45.3 KB"; 512 → "512 B" (units of 1000).
std::string HumanBytes(int64_t bytes);
// 75.4 → "1:15"; 3725 → "1:02:05".
std::string HumanDuration(double seconds);

}  // namespace velkaro::cli
