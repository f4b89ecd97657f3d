// The warnings of a picture that loaded with damage, as the tool prints and reports them.
#pragma once

#include <cstdio>
#include <string>

#include "base/loadwarnings.h"

namespace velkaro::cli {

// One line per warning, the file name first: "holiday.jpg: the file ends early; ...".
void PrintWarnings(FILE* out, const std::string& file, const TLoadWarnings& warnings);

// The warnings as a JSON array of strings.
std::string WarningsJson(const TLoadWarnings& warnings);

// The warnings joined by " | ", for one CSV field.
std::string WarningsText(const TLoadWarnings& warnings);

}  // namespace velkaro::cli
