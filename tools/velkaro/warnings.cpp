/*
 * Renders a picture's load warnings in three forms, each built from the lines DescribeLoadWarnings
 * returns: terminal-escaped lines, a JSON array, and one " | "-joined text.
 */
#include "tools/velkaro/warnings.h"

#include "tools/velkaro/text.h"

namespace velkaro::cli {

void PrintWarnings(FILE* out, const std::string& file, const TLoadWarnings& warnings) {
    const std::string name = TerminalText(file);
    for (const std::string& line : DescribeLoadWarnings(warnings))
        std::fprintf(out, "%s: %s\n", name.c_str(), TerminalText(line).c_str());
}

std::string WarningsJson(const TLoadWarnings& warnings) {
    std::string array = "[";
    for (const std::string& line : DescribeLoadWarnings(warnings)) {
        // The array holds only "[" until the first element, so commas go only between elements.
        if (array.size() > 1) array += ',';
        array += JsonString(line);
    }
    return array + "]";
}

std::string WarningsText(const TLoadWarnings& warnings) {
    std::string text;
    for (const std::string& line : DescribeLoadWarnings(warnings)) {
        if (!text.empty()) text += " | ";
        text += line;
    }
    return text;
}

}  // namespace velkaro::cli
