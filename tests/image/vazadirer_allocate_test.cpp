// Allocation: where the rows go, fallbacks when memory runs short, refused sizes.
#include "image/vazadirer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

using testing::BufferIn;
using testing::BufferTest;
using testing::HasPattern;
using testing::IsZero;
using testing::kNoThreshold;
using testing::WritePattern;

// ---------------------------------------------------------------- allocation

TEST_F(BufferTest, RepeatedAllocateKeepsRowsUntilAssignOrSetLocation) {
    TIEBitmap bitmap;
    // kNoThreshold lifts the size limit, so this 8 x 4 picture is allocated as a memory buffer, as
    // the bottom-up test below checks.
    bitmap.SetStorageThreshold(kNoThreshold);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    WritePattern(bitmap);
    // A second Allocate with the same width, height and format keeps the existing rows. The steps
    // below show which calls end that reuse.
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(HasPattern(bitmap)) << "same geometry must not reallocate";

    TIEBitmap other(8, 4, ie24RGB);
    // After Assign, the buffer holds a copy of other, and the next Allocate is a full one that
    // zeroes the rows, even with the same geometry.
    bitmap.Assign(other);
    WritePattern(bitmap);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(IsZero(bitmap)) << "after Assign the next Allocate is a full one";

    WritePattern(bitmap);
    // Moving to the platform bitmap keeps the pixels, but it makes the next Allocate a full,
    // zeroed one in the same way.
    bitmap.SetLocation(ieTBitmap);
    ASSERT_TRUE(HasPattern(bitmap));
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(IsZero(bitmap)) << "after SetLocation the next Allocate is a full one";

    // SetForceReallocate does the same. It is switched on only here, so the earlier checks test
    // Assign and SetLocation on their own.
    bitmap.SetForceReallocate(true);
    WritePattern(bitmap);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(IsZero(bitmap));
}

TEST_F(BufferTest, FailedAllocationLeavesAnEmptyBufferWithTheFormat) {
    for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        // BufferIn gives a buffer that uses the given location. The loop runs the same failures in
        // each of the three.
        auto bitmap = BufferIn(location);
        // A valid 5 x 5 picture comes first, so that the failed call below has rows it must
        // discard.
        ASSERT_TRUE(bitmap->Allocate(5, 5, ie8g));
        // Zero width is refused, and the earlier rows are dropped instead of kept. Width, height
        // and the row pointer all read as zero afterwards.
        EXPECT_FALSE(bitmap->Allocate(0, 10, ie24RGB));
        EXPECT_TRUE(bitmap->IsEmpty());
        EXPECT_EQ(bitmap->Width(), 0);
        EXPECT_EQ(bitmap->Height(), 0);
        EXPECT_EQ(bitmap->ScanRow(0), nullptr);
        // A negative height and the ieNone format are refused in the same way.
        EXPECT_FALSE(bitmap->Allocate(10, -1, ie24RGB));
        EXPECT_FALSE(bitmap->Allocate(10, 10, ieNone));
        EXPECT_TRUE(bitmap->IsEmpty());
    }
}

TEST_F(BufferTest, MemoryRowsAreBottomUpAndAligned) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    for (TIEAllocatorKind kind : {iaHeap, iaSystemBlocks, iaMixed}) {
        bitmap.SetAllocatorKind(kind);
        // Forcing reallocation makes each allocator kind really allocate, instead of reusing the
        // previous rows of the same geometry.
        bitmap.SetForceReallocate(true);
        ASSERT_TRUE(bitmap.Allocate(10, 4, ie24RGB));
        ASSERT_EQ(bitmap.Location(), ieMemoryBuffer);
        // Row 3 is the last of four rows and lies lowest in memory. Its address must be a multiple
        // of 64.
        const uint8_t* bottom = bitmap.ScanRow(3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bottom) % 64, 0u);
        // Row 0 lies exactly three row sizes above row 3. The step is RowSize, which can be larger
        // than 10 x 3 = 30 bytes because of row padding.
        EXPECT_EQ(bitmap.ScanRow(0), bottom + 3 * bitmap.RowSize());
    }
}

// ---------------------------------------------------------------- storage threshold and temporary
// files

struct ThresholdCase {
    // The location set before Allocate.
    TIELocation requested;
    // The limit in bytes that the picture's size is compared with.
    int64_t threshold;
    // The location that Allocate must end in.
    TIELocation expected;
};

TEST_F(BufferTest, StorageThresholdChoosesMemoryOrFile) {
    constexpr int64_t kSize = 300 * 100;  // 100 x 100 ie24RGB
    // A size above the threshold sends a memory request to a file, and a size below it brings a
    // file request back to memory. At exactly the threshold, the request is kept. A platform
    // bitmap ignores the threshold, even at 0.
    const ThresholdCase cases[] = {
        {ieMemoryBuffer, kSize - 1, ieTempFile},
        {ieTempFile, kSize - 1, ieTempFile},
        {ieMemoryBuffer, kSize + 1, ieMemoryBuffer},
        {ieTempFile, kSize + 1, ieMemoryBuffer},
        {ieMemoryBuffer, kSize, ieMemoryBuffer},
        {ieTempFile, kSize, ieTempFile},
        {ieTBitmap, 0, ieTBitmap},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "requested " << int(c.requested) << " threshold " << c.threshold);
        TIEBitmap bitmap;
        bitmap.SetLocation(c.requested);
        bitmap.SetStorageThreshold(c.threshold);
        ASSERT_TRUE(bitmap.Allocate(100, 100, ie24RGB));
        EXPECT_EQ(bitmap.Location(), c.expected);
        // A temporary file name is reported exactly when the rows ended up in a file.
        EXPECT_EQ(bitmap.TempFileName().empty(), c.expected != ieTempFile);
    }
}

TEST_F(BufferTest, DefaultThresholdComesFromTheSettingOrTheMachine) {
    // The default threshold is always positive.
    EXPECT_GT(TIEBitmap().StorageThreshold(), 0);
    // When the machine's memory size is known, the default is that size divided by 1.3 and
    // truncated. For example, 13,000 bytes would give 10,000.
    if (PhysicalMemoryBytes() > 0) {
        EXPECT_EQ(TIEBitmap().StorageThreshold(),
                  static_cast<int64_t>(static_cast<double>(PhysicalMemoryBytes()) / 1.3));
    }
    // A process-wide setting overrides the value taken from the machine, for buffers created after
    // it.
    SetDefaultStorageThreshold(12345);
    EXPECT_EQ(TIEBitmap().StorageThreshold(), 12345);
}

// "IMG-", eight upper-case hexadecimal digits, ".tmp".
bool IsTempFileName(const std::string& name) {
    // The length is 4 + 8 + 4 = 16 characters, and rfind with position 0 matches the prefix only.
    if (name.size() != 16 || name.rfind("IMG-", 0) != 0 || name.substr(12) != ".tmp") return false;
    // Only the eight characters at indexes 4 through 11 must be digits 0-9 or A-F.
    return std::all_of(name.begin() + 4, name.begin() + 12,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

TEST_F(BufferTest, ThresholdZeroPutsEveryPictureInATemporaryFileWithoutANameInTheFolder) {
    // With threshold 0, every picture exceeds the limit, even this 6-byte one, so its rows go to a
    // file.
    SetDefaultStorageThreshold(0);
    TIEBitmap bitmap(3, 2, ie8g);
    ASSERT_EQ(bitmap.Location(), ieTempFile);
    const std::string name = bitmap.TempFileName();
    EXPECT_TRUE(IsTempFileName(std::filesystem::path(name).filename().string())) << name;
    EXPECT_EQ(std::filesystem::path(name).parent_path(), folder_);
    // The rows live in the file, yet nothing in the folder can outlive the process.
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    // The write goes into a row copy. After ReleaseRows hands the copy back, reading the row again
    // shows that the value reached the file.
    bitmap.ScanRow(1)[2] = 77;
    bitmap.ReleaseRows();
    EXPECT_EQ(bitmap.ScanRow(1)[2], 77);
}

TEST_F(BufferTest, KilledProcessLeavesNoTemporaryFile) {
    // The pipe lets the child report where its rows are once they exist.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child builds a file-backed 64 x 64 picture, touches a row, reports 'f' or 'm', and then
    // waits to be killed.
    if (child == 0) {
        SetDefaultStorageThreshold(0);
        TIEBitmap bitmap(64, 64, ie24RGB);
        bitmap.ScanRow(10)[0] = 1;
        bitmap.ReleaseRows();
        const char state = bitmap.Location() == ieTempFile ? 'f' : 'm';
        (void)!write(ready[1], &state, 1);
        // pause keeps the child alive, with its storage open, until the parent's SIGKILL arrives.
        pause();
        _exit(0);
    }
    // The parent closes its write end, so the read returns 0 instead of blocking if the child dies
    // before writing.
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'f');
    // SIGKILL runs no destructors or exit handlers. An empty folder afterwards therefore shows
    // that no cleanup step is needed.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(BufferTest, UnusableTempFolderFallsBackToMemory) {
    // The temporary folder is pointed at a subfolder that does not exist.
    SetTempFolder((folder_ / "missing").string());
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(0);
    // Threshold 0 asks for a file. With the folder unusable, Allocate still succeeds, in memory
    // and zeroed.
    ASSERT_TRUE(bitmap.Allocate(10, 10, ie24RGB));
    EXPECT_EQ(bitmap.Location(), ieMemoryBuffer);
    EXPECT_TRUE(IsZero(bitmap));
}

// ---------------------------------------------------------------- exhausted memory

TEST_F(BufferTest, FailedBlockFallsBackToFragmentsThenToAFile) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    // No threshold and an explicit memory request, so only the block limits below decide where the
    // rows go.
    bitmap.SetLocation(ieMemoryBuffer);
    {
        // 6,000,000 bytes: one block fails, four fragments of 1,500,000 fit.
        TScopedSystemBlockLimit limit(2000000);
        // 1000 pixels x 3 bytes = 3000 bytes per row, and 3000 x 2000 rows = 6,000,000 bytes.
        ASSERT_TRUE(bitmap.Allocate(1000, 2000, ie24RGB));
        EXPECT_EQ(bitmap.Location(), ieMemoryBuffer);
        // Four fragments of 500 rows each hold 1,500,000 bytes apiece, which is under the
        // 2,000,000 limit.
        EXPECT_EQ(bitmap.FragmentCount(), 4);
        EXPECT_TRUE(IsZero(bitmap));
        WritePattern(bitmap);
        EXPECT_TRUE(HasPattern(bitmap));
        // Inside the first fragment, row r lies r x 3000 bytes after row 0. This is the reverse of
        // the bottom-up order of a single block.
        EXPECT_EQ(bitmap.ScanRow(499), bitmap.ScanRow(0) + 499 * 3000) << "rows run top-down";
    }
    {
        // Eight fragments would be smaller than 10 MiB: no fragments, a file instead.
        TScopedSystemBlockLimit limit(1000000);
        // Forcing reallocation makes the same geometry allocate again, under the tighter limit.
        bitmap.SetForceReallocate(true);
        bitmap.SetLocation(ieMemoryBuffer);
        ASSERT_TRUE(bitmap.Allocate(1000, 2000, ie24RGB));
        EXPECT_EQ(bitmap.FragmentCount(), 0);
        // The rows end up in a temporary file, although memory was requested and no threshold
        // applies.
        EXPECT_EQ(bitmap.Location(), ieTempFile);

        // With the file fallback switched off as well, the same request has nowhere to go. It
        // fails and leaves the buffer empty.
        SetAllowFileFallback(false);
        TIEBitmap refused;
        refused.SetStorageThreshold(kNoThreshold);
        refused.SetLocation(ieMemoryBuffer);
        EXPECT_FALSE(refused.Allocate(1000, 2000, ie24RGB));
        EXPECT_TRUE(refused.IsEmpty());

        SetAllowFragments(false);
        TScopedSystemBlockLimit looser(2000000);
        // A 2,000,000 limit is also in force here, one that allowed fragments above, yet the call
        // still fails once fragments are switched off.
        EXPECT_FALSE(refused.Allocate(1000, 2000, ie24RGB)) << "fragments switched off";
    }
}

TEST_F(BufferTest, ShortPicturesGetOnlyTheFragmentsTheyNeed) {
    TScopedSystemBlockLimit limit(3 * 1000000);
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    bitmap.SetLocation(ieMemoryBuffer);
    // Two rows of 3,000,000 bytes each.
    ASSERT_TRUE(bitmap.Allocate(1000000, 2, ie24RGB));
    // Each 3,000,000-byte row fits one fragment at exactly the limit, so two rows take two
    // fragments, not four.
    EXPECT_EQ(bitmap.FragmentCount(), 2);
    WritePattern(bitmap);
    EXPECT_TRUE(HasPattern(bitmap));
}

struct HostileSize {
    int width;
    int height;
    TIEPixelFormat format;
};

TEST_F(BufferTest, HostileSizesFailCleanlyInEveryLocation) {
    // INT_MAX x INT_MAX x 6 bytes overflows 64 bits. INT_MAX x 6 bytes for one row exceeds the int
    // range. The other two sizes fit in 64 bits but are far beyond any memory.
    const HostileSize sizes[] = {
        {1 << 30, 1 << 30, ie24RGB},
        {INT_MAX, INT_MAX, ieRGB48},
        {1 << 20, 1 << 20, ie24RGB},  // 3 TiB
        {INT_MAX, 1, ieRGB48},
    };
    for (const HostileSize& s : sizes) {
        for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
            SCOPED_TRACE(::testing::Message()
                         << s.width << " x " << s.height << " in " << int(location));
            // Both thresholds are tried, so each size passes through the file-first and the
            // memory-first requests.
            for (int64_t threshold : {int64_t{0}, kNoThreshold}) {
                TIEBitmap bitmap;
                bitmap.SetLocation(location);
                bitmap.SetStorageThreshold(threshold);
                EXPECT_FALSE(bitmap.Allocate(s.width, s.height, s.format));
                EXPECT_TRUE(bitmap.IsEmpty());
            }
        }
    }
}

// ---------------------------------------------------------------- platform bitmap

TEST_F(BufferTest, PlatformBitmapRefusesFormatsItCannotHold) {
    // A platform bitmap cannot hold these formats. Allocate fails and leaves the buffer empty
    // instead of moving it elsewhere.
    for (TIEPixelFormat format : {ie32f, ieCMYK, ieRGB48, ieCIELab}) {
        SCOPED_TRACE(int(format));
        auto bitmap = BufferIn(ieTBitmap);
        EXPECT_FALSE(bitmap->Allocate(4, 4, format));
        EXPECT_TRUE(bitmap->IsEmpty());
    }
    // Moving such a picture there fails and leaves it where it was.
    TIEBitmap cmyk;
    cmyk.SetStorageThreshold(kNoThreshold);
    ASSERT_TRUE(cmyk.Allocate(3, 3, ieCMYK));
    WritePattern(cmyk);
    // The move is refused: the picture keeps its memory location, its format and its pixels.
    cmyk.SetLocation(ieTBitmap);
    EXPECT_EQ(cmyk.Location(), ieMemoryBuffer);
    EXPECT_EQ(cmyk.PixelFormat(), ieCMYK);
    EXPECT_TRUE(HasPattern(cmyk));

    auto grey = BufferIn(ieTBitmap);
    // 16-bit grey is accepted but narrowed to 8-bit grey, and the platform bitmap gets a grey
    // palette.
    ASSERT_TRUE(grey->Allocate(4, 4, ieGray16));
    EXPECT_EQ(grey->PixelFormat(), ie8g);
    EXPECT_EQ(grey->BitsPerPixel(), 8);
    EXPECT_TRUE(grey->PlatformBitmap()->HasGreyPalette());

    auto indexed = BufferIn(ieTBitmap);
    ASSERT_TRUE(indexed->Allocate(4, 4, ie8p));
    EXPECT_EQ(indexed->PixelFormat(), ie8p);
    EXPECT_EQ(indexed->PaletteLength(), 256);
    // Palette writes reach the platform bitmap's own palette.
    indexed->SetPaletteColor(3, TRGB{9, 8, 7});
    EXPECT_EQ(indexed->PlatformBitmap()->Palette()[3], (TRGB{9, 8, 7}));
}

// ---------------------------------------------------------------- threads

TEST_F(BufferTest, BuffersOnDifferentThreadsGetDistinctTemporaryFiles) {
    constexpr int kThreads = 4;
    constexpr int kBuffersPerThread = 40;
    // Each thread writes only to its own list, so the lists need no lock.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &names] {
            std::vector<std::unique_ptr<TIEBitmap>> buffers;
            for (int i = 0; i < kBuffersPerThread; ++i) {
                // Settings change while other threads allocate.
                SetAllowFragments(i % 2 == 0);
                auto bitmap = std::make_unique<TIEBitmap>();
                bitmap->SetStorageThreshold(0);
                // A failed Allocate skips the name, and the count check after the join then fails
                // the test.
                if (!bitmap->Allocate(16, 16, ie24RGB)) continue;
                // Each thread marks row 3 with its own number. The check after all its buffers
                // exist catches buffers that share storage.
                bitmap->ScanRow(3)[0] = static_cast<uint8_t>(t);
                names[t].push_back(bitmap->TempFileName());
                // Buffers stay alive until the thread ends, so all of a thread's files exist at
                // the same time.
                buffers.push_back(std::move(bitmap));
            }
            for (auto& bitmap : buffers) EXPECT_EQ(bitmap->ScanRow(3)[0], t);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> unique;
    for (const auto& list : names) {
        EXPECT_EQ(list.size(), static_cast<size_t>(kBuffersPerThread));
        unique.insert(list.begin(), list.end());
    }
    // 4 threads x 40 buffers = 160 names, all of them distinct.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kBuffersPerThread));
}

}  // namespace
}  // namespace velkaro
