// The subcommands of the `velkaro` tool. Each returns the process exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velkaro::cli {

int RunResize(const std::vector<std::string>& args, FILE* out, FILE* err);
int RunInfo(const std::vector<std::string>& args, FILE* out, FILE* err);
int RunDecode(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace velkaro::cli
