// velkaro: batch conversion of pictures into JPEG copies that fit a box and a target size.
#include <cstdio>
#include <string>
#include <vector>

#include "base/platform.h"
#include "tools/velkaro/commands.h"

namespace {

const char* const kHelp =
    "usage: velkaro COMMAND [options] ...\n"
    "\n"
    "commands:\n"
    "  resize [options] PATH...   convert pictures into JPEG copies that fit a box and land\n"
    "                             near a target file size\n"
    "  info [--json] FILE...      show what loading a picture finds\n"
    "  decode FILE OUT.png        write the picture exactly as loaded, as PNG\n"
    "\n"
    "options:\n"
    "  -h, --help      show this help\n"
    "  --version       show the version\n"
    "\n"
    "Run 'velkaro COMMAND --help' for the options of a command.\n";

}  // namespace

int main(int argc, char** argv) {
    // A closed standard output (velkaro ... | head) shows as a write error the commands
    // report, instead of ending the process silently.
    velkaro::platform::IgnoreBrokenPipes();
    std::vector<std::string> args = velkaro::platform::CommandLineArguments(argc, argv);
    if (args.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "resize") return velkaro::cli::RunResize(args, stdout, stderr);
    if (command == "info") return velkaro::cli::RunInfo(args, stdout, stderr);
    if (command == "decode") return velkaro::cli::RunDecode(args, stdout, stderr);
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("velkaro " VELKARO_VERSION);
        return 0;
    }
    std::fprintf(stderr, "velkaro: unknown command '%s'\n%s", command.c_str(), kHelp);
    return 2;
}
