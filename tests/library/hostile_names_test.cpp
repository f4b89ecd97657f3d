// File and folder names are bytes: line breaks, bytes that are not UTF-8, leading dashes,
// spaces and paths of about 4,000 bytes go through the exported function like any other.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/byte_stream.h"
#include "support/param_names.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;

using TResizeImage = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t, int32_t);

// Each test opens the shared library and calls ResizeImage through dlsym, so the names go through
// the exported C interface as plain char pointers.
class HostileNames : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        library = dlopen(VELKARO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        resize = reinterpret_cast<TResizeImage>(dlsym(library, "ResizeImage"));
        ASSERT_NE(resize, nullptr);
    }
    void TearDown() override {
        // library stays null when dlopen fails and SetUp returns early at its assert, so dlclose
        // only ever gets a real handle.
        if (library) dlclose(library);
    }

    void* library = nullptr;
    TResizeImage resize = nullptr;
    testing::ScratchFolder folder;
};

TEST_P(HostileNames, ConvertIntoAFolderOfTheSameKindOfName) {
    const std::string name = GetParam();
    // The name serves as the source folder, the file's stem and, after "out ", the output folder,
    // so the output must be name plus ".jpg".
    const std::string source =
        folder.Write(name + "/" + name + ".png",
                     testing::FileBytes(std::string(VELKARO_SAMPLES_DIR) + "/coffee.png"));
    const std::string out = folder.Folder("out " + name);
    EXPECT_EQ(resize(source.c_str(), out.c_str(), 300, 300, 0, 20), 0);
    EXPECT_TRUE(fs::is_regular_file(out + "/" + name + ".jpg"));
}

// The names hold a newline, bytes that are not UTF-8, a leading dash, edge spaces, an escape
// sequence and a backslash.
INSTANTIATE_TEST_SUITE_P(Names, HostileNames,
                         ::testing::Values("line\nbreak", "not utf-8 \xff\xfe", "-dash",
                                           "  spaces  ", "esc\x1b[2J", "back\\slash"),
                         testing::PrintedName());

TEST(HostileNamesLong, PathOfAbout4000Bytes) {
    testing::ScratchFolder folder;
    fs::path deep = folder.Path();
    while (deep.string().size() + 241 < 4000) deep /= std::string(240, 'p');
    const std::string source = (deep / "long.png").string();
    // Write takes a path relative to the scratch folder, so the absolute long path is turned back
    // into one.
    folder.Write(fs::relative(source, folder.Path()).string(),
                 testing::FileBytes(std::string(VELKARO_SAMPLES_DIR) + "/coffee.png"));
    ASSERT_GE(source.size(), 3800u);

    void* library = dlopen(VELKARO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto resize = reinterpret_cast<TResizeImage>(dlsym(library, "ResizeImage"));
    // Written into the long folder's parent, and from a short source into the long folder.
    EXPECT_EQ(resize(source.c_str(), deep.parent_path().c_str(), 300, 300, 0, 20), 0);
    EXPECT_TRUE(fs::is_regular_file(deep.parent_path() / "long.jpg"));
    const std::string shortSource = folder.Write(
        "short.png", testing::FileBytes(std::string(VELKARO_SAMPLES_DIR) + "/coffee.png"));
    EXPECT_EQ(resize(shortSource.c_str(), deep.c_str(), 300, 300, 0, 20), 0);
    EXPECT_TRUE(fs::is_regular_file(deep / "short.jpg"));
    dlclose(library);
}

}  // namespace
}  // namespace velkaro
