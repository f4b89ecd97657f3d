// Planning a batch: which files are taken, where their copies go, and which are not run.
#include "library/batchplan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::ScratchFolder;

// Two cameras' folders with the same file names, a loose picture, a file no decoder reads,
// and the output folder inside the tree, holding copies of an earlier run.
class BatchPlan : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"photos/cam1/IMG_0001.jpg", "photos/cam2/IMG_0001.jpg",
                                 "photos/cam2/deep/IMG_0002.png", "photos/loose.bmp",
                                 "photos/notes.txt", "photos/web/cam1/IMG_0001.jpg"})
            folder.Write(name, {1});
        root = folder / "photos";
        out = folder / "photos/web";
    }
    std::vector<std::string> Outputs(const Plan& plan) const {
        std::vector<std::string> outputs;
        for (const PlannedFile& file : plan.files)
            outputs.push_back(
                std::filesystem::path(file.outputPath).lexically_relative(folder.Path()).string());
        return outputs;
    }
    ScratchFolder folder;
    std::string root, out;
};

TEST_F(BatchPlan, TreeIsMirroredAndTheOutputFolderNeverSearched) {
    const Plan plan = MakePlan({root}, out, {.recursive = true});
    EXPECT_EQ(Outputs(plan), (std::vector<std::string>{
                                 "photos/web/cam1/IMG_0001.jpg", "photos/web/cam2/IMG_0001.jpg",
                                 "photos/web/cam2/deep/IMG_0002.jpg", "photos/web/loose.jpg"}));
    for (const PlannedFile& file : plan.files) {
        EXPECT_TRUE(file.Runs()) << file.source;
        EXPECT_EQ(std::filesystem::path(file.outputPath).parent_path(), file.saveFolder);
    }
    EXPECT_EQ(plan.passedOver.at(".txt"), 1);
    EXPECT_TRUE(plan.insideOutput.empty());
}

TEST_F(BatchPlan, FlatPutsEveryCopyInTheOutputFolderAndReportsClashes) {
    const Plan plan = MakePlan({root}, out, {.recursive = true, .flat = true});
    ASSERT_EQ(plan.files.size(), 4u);
    EXPECT_EQ(plan.files[0].outputPath, out + "/IMG_0001.jpg");
    EXPECT_TRUE(plan.files[0].Runs());
    EXPECT_EQ(plan.files[1].clashWith, plan.files[0].source);
    EXPECT_EQ(NotRunReason(plan.files[1]), "not converted: its output name " + out +
                                               "/IMG_0001.jpg is already taken by " +
                                               plan.files[0].source);
    EXPECT_TRUE(plan.files[2].Runs());
}

TEST_F(BatchPlan, WithoutRecursionOnlyTheFolderItselfAndNamedFiles) {
    const std::string named = root + "/cam1/IMG_0001.jpg";
    const Plan plan = MakePlan({root, named, root + "/loose.bmp"}, out, {});
    // The loose picture is found in the folder and named again: it runs once.
    EXPECT_EQ(Outputs(plan),
              (std::vector<std::string>{"photos/web/loose.jpg", "photos/web/IMG_0001.jpg"}));
}

TEST_F(BatchPlan, ExistingCopiesAreSkippedOnlyWhenAsked) {
    EXPECT_FALSE(MakePlan({root}, out, {.recursive = true}).files[0].copyExists);
    const Plan plan = MakePlan({root}, out, {.recursive = true, .skipExisting = true});
    ASSERT_EQ(plan.files.size(), 4u);
    EXPECT_TRUE(plan.files[0].copyExists);  // web/cam1/IMG_0001.jpg is there
    EXPECT_FALSE(plan.files[0].Runs());
    EXPECT_EQ(NotRunReason(plan.files[0]),
              "skipped: its copy " + out + "/cam1/IMG_0001.jpg exists already");
    EXPECT_FALSE(plan.files[1].copyExists);
}

TEST_F(BatchPlan, FoldersInsideTheOutputFolderAreNotRead) {
    std::filesystem::create_directory_symlink(out, folder / "link-to-web");
    for (const std::string& named : {out, out + "/cam1", folder / "link-to-web", out + "/./"}) {
        const Plan plan = MakePlan({named}, out, {.recursive = true});
        EXPECT_TRUE(plan.files.empty()) << named;
        EXPECT_EQ(plan.insideOutput, std::vector<std::string>{named});
    }
    // The output folder spelled otherwise is still told apart inside the tree.
    const Plan plan = MakePlan({root}, root + "/../photos/web/", {.recursive = true});
    EXPECT_EQ(plan.files.size(), 4u);
}

}  // namespace
}  // namespace velkaro
