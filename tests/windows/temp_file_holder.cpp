// Holds a picture whose rows live in a temporary file in FOLDER, until it is killed.
//   temp_file_holder FOLDER
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/platform.h"
#include "image/storagesettings.h"
#include "image/vazadirer.h"

int main(int argc, char** argv) {
    const auto args = velkaro::platform::CommandLineArguments(argc, argv);
    if (args.size() != 1) {
        std::fputs("usage: temp_file_holder FOLDER\n", stderr);
        return 2;
    }
    velkaro::SetTempFolder(args[0]);
    velkaro::SetDefaultStorageThreshold(0);
    velkaro::TIEBitmap bitmap;
    bitmap.SetLocation(velkaro::ieTempFile);
    if (!bitmap.Allocate(1000, 1000, velkaro::ie24RGB)) return 1;
    std::puts("holding");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
