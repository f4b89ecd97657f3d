// Output and temporary folders on a full or read-only file system: the request fails
// cleanly (code 3 and the system's reason), nothing half-written stays, an older output is
// kept, and a picture whose temporary file cannot grow is never written wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/storagesettings.h"
#include "library/uDLL.h"
#include "support/byte_stream.h"
#include "support/scratch_folder.h"
#include "support/small_filesystem.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;

class FullDisk : public ::testing::Test {
  protected:
    void TearDown() override {
        SetTempFolder("");
        SetDefaultStorageThreshold(std::nullopt);
    }
    std::string Sample(const std::string& name) {
        return folder.Write("in/" + name,
                            testing::FileBytes(std::string(VELKARO_SAMPLES_DIR) + "/" + name));
    }
    static ResizeResult Convert(const std::string& source, const std::string& out) {
        return Resize({source, out, 800, 800, 4, 100});
    }

    testing::ScratchFolder folder;
};

TEST_F(FullDisk, FullSaveFolderKeepsTheOlderOutputAndLeavesNothingElse) {
    testing::SmallFileSystem disk(folder / "full", "256k");
    MOUNT_OR_SKIP(disk);
    const std::string source = Sample("astronaut.jpg");
    const std::vector<uint8_t> older = {'o', 'l', 'd', 'e', 'r'};
    folder.Write("full/astronaut.jpg", older);
    disk.Fill();

    const ResizeResult result = Convert(source, disk.Path());
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.error.find("No space left on device"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("astronaut.jpg"), std::string::npos) << result.error;
    EXPECT_EQ(testing::FileBytes(disk.Path() + "/astronaut.jpg"), older);
    EXPECT_EQ(disk.Entries(), (std::set<std::string>{"astronaut.jpg", "filler"}));
}

TEST_F(FullDisk, ReadOnlySaveFolderSaysSo) {
    testing::SmallFileSystem disk(folder / "ro", "64k");
    MOUNT_OR_SKIP(disk);
    disk.MakeReadOnly();
    const ResizeResult result = Convert(Sample("coffee.png"), disk.Path());
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.error.find("Read-only file system"), std::string::npos) << result.error;
    EXPECT_TRUE(disk.Entries().empty());
}

// Every buffer asks for a temporary file, in a folder with no room or too little room: the
// buffers stay in memory or the request fails, and what is written matches a run in memory.
TEST_F(FullDisk, FullTemporaryFolderNeverGivesAWrongPicture) {
    testing::SmallFileSystem disk(folder / "tmp", "1m");
    MOUNT_OR_SKIP(disk);
    const std::string source = Sample("astronaut.jpg");
    ASSERT_EQ(Convert(source, folder.Folder("reference")).code, 0);
    const std::vector<uint8_t> reference = testing::FileBytes(folder / "reference/astronaut.jpg");

    SetTempFolder(disk.Path());
    SetDefaultStorageThreshold(0);
    for (const int64_t room : {int64_t{0}, int64_t{800'000}}) {
        SCOPED_TRACE("room left " + std::to_string(room));
        disk.Fill(room);
        const std::string out = folder.Folder("out" + std::to_string(room));
        const ResizeResult result = Convert(source, out);
        if (result.code == 0) {
            EXPECT_EQ(testing::FileBytes(out + "/astronaut.jpg"), reference);
        } else {
            EXPECT_EQ(result.code, 3);
            EXPECT_TRUE(fs::is_empty(out));
        }
    }
}

}  // namespace
}  // namespace velkaro
