// Libraries loaded on first use: a process that reads no HEIF or JPEG XL picture never maps
// libheif or libjxl, and one that does binds them then.
#include "formats/toolkit/sharedlibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "document/radidario.h"
#include "document/radidarview.h"
#include "formats/heif/heiflibrary.h"
#include "formats/jxl/jxllibrary.h"

namespace velkaro {
namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return text.find(library) != std::string::npos;
}

bool Loads(const std::string& path) {
    TRadidArView document;
    document.IO().LoadFromFile(path);
    return !document.IO().Aborting && document.IEBitmap()->Width() > 0;
}

// One test: each case runs in a process of its own, and the order matters here.
TEST(SharedLibrary, HeifAndJxlAreMappedOnlyOnceTheirPicturesAreRead) {
    ASSERT_TRUE(Loads(std::string(VELKARO_SAMPLES_DIR) + "/rocket.jpg"));
    ASSERT_TRUE(Loads(std::string(VELKARO_SAMPLES_DIR) + "/coffee.png"));
    EXPECT_FALSE(Mapped("libheif.so"));
    EXPECT_FALSE(Mapped("libjxl.so"));
    EXPECT_FALSE(Mapped("libhwy.so"));

    EXPECT_TRUE(Loads(std::string(VELKARO_TEST_DATA) + "/modern/samplefilehub.heif"));
    EXPECT_TRUE(Mapped("libheif.so"));
    EXPECT_FALSE(Mapped("libjxl.so"));
    EXPECT_TRUE(LoadJxlLibrary());
    EXPECT_TRUE(Mapped("libjxl.so"));
    EXPECT_TRUE(Mapped("libjxl_threads.so"));
}

TEST(SharedLibrary, MissingLibraryOrFunctionBindsNothing) {
    const TSharedLibrary missing({"libvelkaro-no-such-library.so.9"});
    EXPECT_FALSE(missing.Loaded());
    int (*function)(int) = reinterpret_cast<int (*)(int)>(1);
    EXPECT_FALSE(missing.Bind("abs", function));
    EXPECT_EQ(function, nullptr);

    const TSharedLibrary libc({"libvelkaro-no-such-library.so.9", "libc.so.6"});
    ASSERT_TRUE(libc.Loaded());
    EXPECT_FALSE(libc.Bind("velkaro_no_such_function", function));
    ASSERT_TRUE(libc.Bind("abs", function));
    EXPECT_EQ(function(-7), 7);
}

}  // namespace
}  // namespace velkaro
