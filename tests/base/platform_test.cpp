// The platform layer answers alike on every system it has a side for (the Windows side runs
// these under wine).
#include "base/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/scratch_folder.h"

namespace velkaro::platform {
namespace {

using velkaro::testing::ScratchFolder;

std::string Join(const std::string& folder, const std::string& name) {
    return folder + FolderSeparator() + name;
}

std::string ReadAll(const std::string& path) {
    TSystemFile file;
    if (!file.Open(path, TOpenMode::Read)) return "<cannot open>";
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    if (file.Read(bytes.data(), static_cast<int64_t>(bytes.size())) !=
        static_cast<int64_t>(bytes.size())) {
        return "<cannot read>";
    }
    return bytes;
}

std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FileSystemPath(folder)))
        names.push_back(PathString(entry.path().filename()));
    return names;
}

TEST(Platform, PathsAreExpandedByNameAndKnownByKind) {
    ScratchFolder scratch;
    const std::string folder = scratch.Folder("sub");
    const std::string file = scratch.Write("sub/a.bin", {1, 2, 3});
    EXPECT_EQ(KindOf(file), TPathKind::File);
    EXPECT_EQ(KindOf(folder), TPathKind::Folder);
    EXPECT_EQ(KindOf(Join(folder, "missing")), TPathKind::Missing);
    EXPECT_EQ(KindOf(""), TPathKind::Missing);

    const std::string roundabout = Join(Join(Join(Join(folder, "."), ".."), "sub"), "a.bin");
    EXPECT_EQ(ExpandPath(roundabout), ExpandPath(file));
    EXPECT_EQ(ParentFolder(ExpandPath(file)), ExpandPath(folder));
    EXPECT_TRUE(FileSystemPath(ExpandPath("relative")).is_absolute());
    EXPECT_EQ(ExpandPath(""), "");
}

TEST(Platform, OneFolderHasOneIdentityHoweverSpelled) {
    ScratchFolder scratch;
    const std::string a = scratch.Folder("a");
    const std::string b = scratch.Folder("b");
    const auto identity = IdentityOf(a);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(IdentityOf(Join(Join(b, ".."), "a")), identity);
    EXPECT_NE(IdentityOf(b), identity);
    EXPECT_FALSE(IdentityOf(Join(a, "missing")).has_value());
}

// Names are UTF-8 on every side: a file created under a name is listed under the same bytes,
// and two spellings compare equal exactly when the file system takes them for one name.
TEST(Platform, NamesAreUtf8AndCompareAsTheFileSystemDoes) {
    ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    const std::string name = "Caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f.png";  // Café 写真.png
    TSystemFile file;
    ASSERT_TRUE(file.Open(Join(folder, name), TOpenMode::Create));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Listed(folder), std::vector<std::string>{name});

    for (const std::string& other : {std::string("caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f.png"),
                                     std::string("CAF\xc3\x89 \xe5\x86\x99\xe7\x9c\x9f.PNG")}) {
        const bool oneName = KindOf(Join(folder, other)) == TPathKind::File;
        EXPECT_EQ(ComparableName(Join(folder, other)) == ComparableName(Join(folder, name)),
                  oneName)
            << other;
    }
}

// Nothing shows under the target's name until the commit, which replaces the old file in one
// step; a replacement given up leaves the old file and nothing else.
TEST(Platform, FileReplacementIsAllOrNothing) {
    ScratchFolder scratch;
    const std::string target = scratch.Write("out.jpg", {'o', 'l', 'd'});
    {
        TFileReplacement abandoned(target);
        abandoned.Write("abandoned", 9);
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"out.jpg"});

    TFileReplacement replacement(target);
    replacement.Write("new ", 4);
    replacement.Write("bytes", 5);
    EXPECT_EQ(ReadAll(target), "old");
    replacement.Commit();
    EXPECT_EQ(ReadAll(target), "new bytes");
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"out.jpg"});

    EXPECT_THROW(TFileReplacement(Join(scratch / "no folder", "out.jpg")), EInOutError);
}

// A temporary file keeps what is written where it is written, no one else opens it, and it is
// gone once closed.
TEST(Platform, TemporaryFileIsPrivateAndVanishesWhenClosed) {
    ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    std::vector<std::string> names;
    TSystemFile file;
    ASSERT_TRUE(file.OpenTemporary(folder, [&] {
        names.push_back(Join(folder, "IMG-" + std::to_string(names.size()) + ".tmp"));
        return names.back();
    }));
    ASSERT_TRUE(file.SetSize(1 << 16));
    EXPECT_EQ(file.Size(), 1 << 16);
    const uint8_t first[3] = {1, 2, 3};
    const uint8_t second[3] = {4, 5, 6};
    const uint8_t* pieces[] = {first, second};
    EXPECT_TRUE(file.WritePiecesAt(40000, pieces, 2, 3));
    EXPECT_EQ(file.WriteAt(0, "rows", 4), 4);
    uint8_t back[6] = {};
    EXPECT_EQ(file.ReadAt(40000, back, 6), 6);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(file.ReadAt((1 << 16) - 2, back, 6), 2) << "reads stop at the end";

    // Where the file carries a name, it cannot be opened by it.
    for (const std::string& name : names) {
        TSystemFile other;
        EXPECT_FALSE(other.Open(name, TOpenMode::Read)) << name;
    }
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(scratch.Entries().empty());
}

}  // namespace
}  // namespace velkaro::platform
