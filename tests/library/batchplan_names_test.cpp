// Batch planning where file systems differ in how they compare names; the rest of the planning
// is in batchplan_test.cpp, which leans on POSIX paths and links.
#include <gtest/gtest.h>

#include <string>

#include "base/platform.h"
#include "library/batchplan.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

// Beach.png and beach.bmp both want a copy named beach.jpg but for the case. Where the file
// system takes the two names for one file, the second picture is not converted rather than
// overwriting the first one's copy.
TEST(BatchPlanNames, CopiesThatWouldBeOneFileClash) {
    testing::ScratchFolder folder;
    folder.Write("photos/Beach.png", {1});
    folder.Write("photos/beach.bmp", {1});
    const std::string out = folder.Folder("out");
    folder.Write("probe/Beach.jpg", {1});
    const bool namesIgnoreCase =
        platform::KindOf(folder / "probe/BEACH.JPG") == platform::TPathKind::File;

    const Plan plan = MakePlan({folder / "photos"}, out, {});
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_TRUE(plan.files[0].Runs());
    EXPECT_EQ(plan.files[1].clashWith, namesIgnoreCase ? plan.files[0].source : "");
}

}  // namespace
}  // namespace velkaro
