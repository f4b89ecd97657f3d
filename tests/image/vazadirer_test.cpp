#include "image/vazadirer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>
#include <thread>

namespace velkaro {

void PrintTo(TIELocation location, std::ostream* out) {
    *out << "location " << int(location);
}
void PrintTo(TIEPixelFormat format, std::ostream* out) {
    *out << "format " << int(format);
}

namespace {

namespace fs = std::filesystem;

constexpr int64_t kNoThreshold = INT64_MAX;

// Restores the process-wide storage settings a test changed, and gives every test its own
// temporary folder, which must be empty again once the test's buffers are gone.
class BufferTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) /
                  ("vazadirer-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        SetTempFolder(folder_.string());
    }
    void TearDown() override {
        EXPECT_TRUE(fs::is_empty(folder_)) << "temporary files left behind in " << folder_;
        fs::remove_all(folder_);
        SetTempFolder("");
        SetDefaultStorageThreshold(std::nullopt);
        SetAllowFragments(true);
        SetAllowFileFallback(true);
    }

    fs::path folder_;
};

int64_t PixelBytesOf(const TIEBitmap& bitmap) {
    return (static_cast<int64_t>(bitmap.Width()) * bitmap.BitsPerPixel() + 7) / 8;
}

uint8_t PatternByte(int row, int64_t column) {
    return static_cast<uint8_t>(row * 31 + column * 7 + 1);
}

// Writes a pattern that differs from row to row and byte to byte, one ScanRow at a time.
void WritePattern(TIEBitmap& bitmap) {
    for (int r = 0; r < bitmap.Height(); ++r) {
        uint8_t* row = bitmap.ScanRow(r);
        for (int64_t i = 0; i < PixelBytesOf(bitmap); ++i) row[i] = PatternByte(r, i);
    }
    bitmap.ReleaseRows();
}

::testing::AssertionResult HasPattern(TIEBitmap& bitmap, int rows = -1, int64_t bytes = -1) {
    rows = rows < 0 ? bitmap.Height() : rows;
    bytes = bytes < 0 ? PixelBytesOf(bitmap) : bytes;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = bitmap.ScanRow(r);
        for (int64_t i = 0; i < bytes; ++i) {
            if (row[i] != PatternByte(r, i)) {
                return ::testing::AssertionFailure()
                       << "row " << r << " byte " << i << " is " << int(row[i]);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsZero(TIEBitmap& bitmap, int firstRow = 0, int64_t firstByte = 0) {
    for (int r = 0; r < bitmap.Height(); ++r) {
        const uint8_t* row = bitmap.ScanRow(r);
        for (int64_t i = r >= firstRow ? 0 : firstByte; i < PixelBytesOf(bitmap); ++i) {
            if (row[i] != 0) {
                return ::testing::AssertionFailure() << "row " << r << " byte " << i << " not zero";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// "IMG-", eight upper-case hexadecimal digits, ".tmp".
bool IsTempFileName(const std::string& name) {
    if (name.size() != 16 || name.rfind("IMG-", 0) != 0 || name.substr(12) != ".tmp") return false;
    return std::all_of(name.begin() + 4, name.begin() + 12,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// A buffer that ends up in `location` whatever its size.
std::unique_ptr<TIEBitmap> BufferIn(TIELocation location) {
    auto bitmap = std::make_unique<TIEBitmap>();
    bitmap->SetStorageThreshold(location == ieTempFile ? 0 : kNoThreshold);
    bitmap->SetLocation(location);
    return bitmap;
}

// ---------------------------------------------------------------- geometry

struct RowSizeCase {
    int width;
    TIEPixelFormat format;
    int alignment;
    int expected;
};

TEST(RowSize, FollowsWidthDepthAndAlignment) {
    const RowSizeCase cases[] = {
        {100, ie24RGB, 32, 300}, {101, ie24RGB, 32, 304}, {9, ie1g, 32, 4},
        {101, ie24RGB, 8, 303},  {9, ie1g, 8, 2},         {3, ieRGB48, 16, 18},
        {5, ieGray16, 64, 16},   {1, ie8g, 32, 4},        {7, ieCMYK, 32, 28},
    };
    for (const RowSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " px, format " << int(c.format) << ", align " << c.alignment);
        EXPECT_EQ(RowSizeFor(c.width, BitsPerPixelOf(c.format), c.alignment), c.expected);
        TIEBitmap bitmap;
        bitmap.SetStorageThreshold(kNoThreshold);
        bitmap.SetRowAlignment(c.alignment);
        ASSERT_TRUE(bitmap.Allocate(c.width, 1, c.format));
        EXPECT_EQ(bitmap.RowSize(), c.expected);
    }
    // Rows that do not fit a 32-bit size are refused, not wrapped around.
    EXPECT_EQ(RowSizeFor(int64_t{1} << 30, 24, 32), -1);
}

TEST_F(BufferTest, FormatTableGivesDepthAndChannels) {
    TIEBitmap bitmap(4, 2, ieRGB48);
    EXPECT_EQ(bitmap.BitsPerPixel(), 48);
    EXPECT_EQ(bitmap.Channels(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), ieRGB48);
    EXPECT_FALSE(bitmap.IsEmpty());
    EXPECT_TRUE(TIEBitmap().IsEmpty());
    EXPECT_EQ(TIEBitmap().Location(), ieTempFile);
}

// ---------------------------------------------------------------- allocation

TEST_F(BufferTest, RepeatedAllocateKeepsRowsUntilAssignOrSetLocation) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    WritePattern(bitmap);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(HasPattern(bitmap)) << "same geometry must not reallocate";

    TIEBitmap other(8, 4, ie24RGB);
    bitmap.Assign(other);
    WritePattern(bitmap);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(IsZero(bitmap)) << "after Assign the next Allocate is a full one";

    WritePattern(bitmap);
    bitmap.SetLocation(ieTBitmap);
    ASSERT_TRUE(HasPattern(bitmap));
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(IsZero(bitmap)) << "after SetLocation the next Allocate is a full one";

    bitmap.SetForceReallocate(true);
    WritePattern(bitmap);
    ASSERT_TRUE(bitmap.Allocate(8, 4, ie24RGB));
    EXPECT_TRUE(IsZero(bitmap));
}

TEST_F(BufferTest, FailedAllocationLeavesAnEmptyBufferWithTheFormat) {
    for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        auto bitmap = BufferIn(location);
        ASSERT_TRUE(bitmap->Allocate(5, 5, ie8g));
        EXPECT_FALSE(bitmap->Allocate(0, 10, ie24RGB));
        EXPECT_TRUE(bitmap->IsEmpty());
        EXPECT_EQ(bitmap->Width(), 0);
        EXPECT_EQ(bitmap->Height(), 0);
        EXPECT_EQ(bitmap->ScanRow(0), nullptr);
        EXPECT_FALSE(bitmap->Allocate(10, -1, ie24RGB));
        EXPECT_FALSE(bitmap->Allocate(10, 10, ieNone));
        EXPECT_TRUE(bitmap->IsEmpty());
    }
}

struct ThresholdCase {
    TIELocation requested;
    int64_t threshold;
    TIELocation expected;
};

TEST_F(BufferTest, StorageThresholdChoosesMemoryOrFile) {
    constexpr int64_t kSize = 300 * 100;  // 100 x 100 ie24RGB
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
        SCOPED_TRACE(testing::Message()
                     << "requested " << int(c.requested) << " threshold " << c.threshold);
        TIEBitmap bitmap;
        bitmap.SetLocation(c.requested);
        bitmap.SetStorageThreshold(c.threshold);
        ASSERT_TRUE(bitmap.Allocate(100, 100, ie24RGB));
        EXPECT_EQ(bitmap.Location(), c.expected);
        EXPECT_EQ(bitmap.TempFileName().empty(), c.expected != ieTempFile);
    }
}

TEST_F(BufferTest, DefaultThresholdComesFromTheSettingOrTheMachine) {
    EXPECT_GT(TIEBitmap().StorageThreshold(), 0);
    if (PhysicalMemoryBytes() > 0) {
        EXPECT_EQ(TIEBitmap().StorageThreshold(),
                  static_cast<int64_t>(static_cast<double>(PhysicalMemoryBytes()) / 1.3));
    }
    SetDefaultStorageThreshold(12345);
    EXPECT_EQ(TIEBitmap().StorageThreshold(), 12345);
}

TEST_F(BufferTest, ThresholdZeroPutsEveryPictureInATemporaryFileRemovedWithTheBuffer) {
    SetDefaultStorageThreshold(0);
    std::string name;
    {
        TIEBitmap bitmap(3, 2, ie8g);
        ASSERT_EQ(bitmap.Location(), ieTempFile);
        name = bitmap.TempFileName();
        EXPECT_TRUE(IsTempFileName(fs::path(name).filename().string())) << name;
        EXPECT_EQ(fs::path(name).parent_path(), folder_);
        ASSERT_TRUE(fs::exists(name));
        EXPECT_EQ(fs::file_size(name), 2u * 4u);
        EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(BufferTest, UnusableTempFolderFallsBackToMemory) {
    SetTempFolder((folder_ / "missing").string());
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(10, 10, ie24RGB));
    EXPECT_EQ(bitmap.Location(), ieMemoryBuffer);
    EXPECT_TRUE(IsZero(bitmap));
}

// ---------------------------------------------------------------- rows

class LocationTest : public BufferTest, public testing::WithParamInterface<TIELocation> {};

TEST_P(LocationTest, FreshRowsAreZeroAndKeepWhatIsWritten) {
    for (TIEPixelFormat format : {ie1g, ie8g, ie24RGB, ieRGB32}) {
        SCOPED_TRACE(int(format));
        auto bitmap = BufferIn(GetParam());
        ASSERT_TRUE(bitmap->Allocate(37, 23, format));
        EXPECT_EQ(bitmap->Location(), GetParam());
        EXPECT_TRUE(IsZero(*bitmap));
        WritePattern(*bitmap);
        EXPECT_TRUE(HasPattern(*bitmap));
        // Rows are distinct: row 0 is the top one everywhere.
        EXPECT_EQ(bitmap->ScanRow(0)[0], PatternByte(0, 0));
        EXPECT_EQ(bitmap->ScanRow(22)[0], PatternByte(22, 0));
    }
}

TEST_P(LocationTest, ContentSurvivesMovesToEveryOtherLocation) {
    for (TIELocation target : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        if (target == GetParam()) continue;
        SCOPED_TRACE(int(target));
        auto bitmap = BufferIn(GetParam());
        ASSERT_TRUE(bitmap->Allocate(21, 13, ie8p));
        WritePattern(*bitmap);
        bitmap->SetPaletteColor(7, TRGB{1, 2, 3});
        bitmap->SetAlpha(3, 4, 100);
        bitmap->SetStorageThreshold(target == ieTempFile ? 0 : kNoThreshold);
        bitmap->SetLocation(target);
        EXPECT_EQ(bitmap->Location(), target);
        EXPECT_EQ(bitmap->PixelFormat(), ie8p);
        EXPECT_TRUE(HasPattern(*bitmap));
        EXPECT_EQ(bitmap->GetPaletteColor(7), (TRGB{1, 2, 3}));
        EXPECT_EQ(bitmap->Alpha(3, 4), 100);
        EXPECT_EQ(bitmap->Alpha(4, 4), 255);
        EXPECT_EQ(bitmap->TempFileName().empty(), target != ieTempFile);
    }
}

TEST_P(LocationTest, AssignCopiesIntoEveryLocation) {
    auto source = BufferIn(GetParam());
    ASSERT_TRUE(source->Allocate(19, 11, ie24RGB));
    WritePattern(*source);
    source->SetAlpha(1, 2, 7);
    source->SetDitherSetting(0);
    for (TIELocation target : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        SCOPED_TRACE(int(target));
        auto copy = BufferIn(target);
        copy->Assign(*source);
        EXPECT_EQ(copy->Location(), target);
        EXPECT_EQ(copy->Width(), 19);
        EXPECT_EQ(copy->PixelFormat(), ie24RGB);
        EXPECT_TRUE(HasPattern(*copy));
        EXPECT_EQ(copy->Alpha(1, 2), 7);
        EXPECT_EQ(copy->DitherSetting(), 0);
        // An independent copy.
        copy->ScanRow(0)[0] ^= 0xFF;
        copy->ReleaseRows();
        EXPECT_EQ(source->ScanRow(0)[0], PatternByte(0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(AllLocations, LocationTest,
                         testing::Values(ieMemoryBuffer, ieTempFile, ieTBitmap));

TEST_F(BufferTest, FileRowsFromScanRowAreWrittenBackAndKeptRowsStayValid) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(16, 8, ie8g));
    ASSERT_EQ(bitmap.Location(), ieTempFile);

    // ScanRow hands out one copy at a time; asking for another row writes it back.
    bitmap.ScanRow(0)[0] = 11;
    bitmap.ScanRow(1)[0] = 22;
    EXPECT_EQ(bitmap.ScanRow(0)[0], 11);
    EXPECT_EQ(bitmap.ScanRow(1)[0], 22);

    // Kept rows stay valid together, also across ScanRow calls, until ReleaseRows.
    uint8_t* first = bitmap.ScanRowKeep(2);
    uint8_t* second = bitmap.ScanRowKeep(3);
    ASSERT_NE(first, second);
    bitmap.ScanRow(5)[0] = 55;
    first[0] = 33;
    second[0] = 44;
    EXPECT_EQ(bitmap.ScanRowKeep(2), first);
    EXPECT_EQ(bitmap.ScanRow(2), first) << "one copy per row";
    bitmap.ReleaseRows();
    EXPECT_EQ(bitmap.ScanRow(2)[0], 33);
    EXPECT_EQ(bitmap.ScanRow(3)[0], 44);
    EXPECT_EQ(bitmap.ScanRow(5)[0], 55);
}

TEST_F(BufferTest, AccessBitsSkipReadingAndWritingFileRows) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(4, 2, ie8g));
    bitmap.ScanRow(0)[0] = 9;
    bitmap.ReleaseRows();

    bitmap.Access = ieAccessRead;
    bitmap.ScanRow(0)[0] = 10;  // never written back
    bitmap.ReleaseRows();
    bitmap.Access = ieAccessRead | ieAccessWrite;
    EXPECT_EQ(bitmap.ScanRow(0)[0], 9);
    bitmap.ReleaseRows();

    bitmap.Access = ieAccessWrite;
    uint8_t* row = bitmap.ScanRow(1);
    std::fill(row, row + 4, 7);  // a write-only row is not read first; all of it is written
    bitmap.ReleaseRows();
    bitmap.Access = ieAccessRead | ieAccessWrite;
    EXPECT_EQ(bitmap.ScanRow(1)[3], 7);
    EXPECT_EQ(bitmap.ScanRow(0)[0], 9);
}

TEST_F(BufferTest, AssignBetweenFilesIncludesRowsStillHandedOut) {
    TIEBitmap source;
    source.SetStorageThreshold(0);
    ASSERT_TRUE(source.Allocate(700, 900, ie24RGB));  // > 1 MiB: several copy chunks
    WritePattern(source);
    source.ScanRow(899)[0] = 77;  // still only in the row copy
    uint8_t* kept = source.ScanRowKeep(450);
    kept[1] = 66;

    TIEBitmap copy;
    copy.SetStorageThreshold(0);
    copy.Assign(source);
    ASSERT_EQ(copy.Location(), ieTempFile);
    EXPECT_EQ(copy.ScanRow(899)[0], 77);
    EXPECT_EQ(copy.ScanRow(450)[1], 66);
    EXPECT_EQ(copy.ScanRow(0)[5], PatternByte(0, 5));
    EXPECT_EQ(copy.ScanRow(898)[2099], PatternByte(898, 2099));
    EXPECT_EQ(kept, source.ScanRowKeep(450)) << "the source's kept rows stay handed out";
}

// Rows from memory go to a file in gathered writes of many rows each: every row must land
// at its own place, also past the first write.
TEST_F(BufferTest, TallPictureCopiedIntoAFileKeepsEveryRowInPlace) {
    constexpr int kRows = 2600;
    for (TIELocation from : {ieMemoryBuffer, ieTBitmap}) {
        SCOPED_TRACE(int(from));
        auto source = BufferIn(from);
        ASSERT_TRUE(source->Allocate(3, kRows, ie24RGB));
        for (int r = 0; r < kRows; ++r) {
            uint8_t* row = source->ScanRow(r);
            row[0] = static_cast<uint8_t>(r);
            row[1] = static_cast<uint8_t>(r >> 8);
            row[8] = 0xA5;
        }
        auto copy = BufferIn(ieTempFile);
        copy->Assign(*source);
        ASSERT_EQ(copy->Location(), ieTempFile);
        for (int r = 0; r < kRows; ++r) {
            const uint8_t* row = copy->ScanRow(r);
            ASSERT_EQ(row[0] | row[1] << 8, r) << "row " << r;
            ASSERT_EQ(row[8], 0xA5) << "row " << r;
        }
    }
}

TEST_F(BufferTest, SetRowAlignmentRelaysOutMemoryRows) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    bitmap.SetLocation(ieMemoryBuffer);
    ASSERT_TRUE(bitmap.Allocate(5, 3, ie24RGB));
    EXPECT_EQ(bitmap.RowSize(), 16);
    WritePattern(bitmap);
    bitmap.SetRowAlignment(8);
    EXPECT_EQ(bitmap.RowAlignment(), 8);
    EXPECT_EQ(bitmap.RowSize(), 15);
    EXPECT_TRUE(HasPattern(bitmap));

    // In a file the layout stays; only the next Allocate becomes a full one.
    TIEBitmap file;
    file.SetStorageThreshold(0);
    ASSERT_TRUE(file.Allocate(5, 3, ie24RGB));
    WritePattern(file);
    file.SetRowAlignment(8);
    EXPECT_EQ(file.RowSize(), 16);
    EXPECT_TRUE(HasPattern(file));
    ASSERT_TRUE(file.Allocate(5, 3, ie24RGB));
    EXPECT_TRUE(IsZero(file));
}

TEST_F(BufferTest, MemoryRowsAreBottomUpAndAligned) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    for (TIEAllocatorKind kind : {iaHeap, iaSystemBlocks, iaMixed}) {
        bitmap.SetAllocatorKind(kind);
        bitmap.SetForceReallocate(true);
        ASSERT_TRUE(bitmap.Allocate(10, 4, ie24RGB));
        ASSERT_EQ(bitmap.Location(), ieMemoryBuffer);
        const uint8_t* bottom = bitmap.ScanRow(3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bottom) % 64, 0u);
        EXPECT_EQ(bitmap.ScanRow(0), bottom + 3 * bitmap.RowSize());
    }
}

TEST_F(BufferTest, WrapMemoryViewsTheCallersBlock) {
    std::vector<uint8_t> block(8 * 3, 0);
    block[0] = 5;      // bottom row
    block[2 * 8] = 9;  // top row
    {
        TIEBitmap bitmap;
        ASSERT_TRUE(bitmap.WrapMemory(block.data(), 2, 3, ie24RGB));
        EXPECT_EQ(bitmap.Location(), ieMemoryBuffer);
        EXPECT_EQ(bitmap.RowSize(), 8);
        EXPECT_EQ(bitmap.ScanRow(0)[0], 9);
        EXPECT_EQ(bitmap.ScanRow(2)[0], 5);
        bitmap.ScanRow(1)[1] = 4;
    }  // the block is the caller's and is not freed
    EXPECT_EQ(block[8 + 1], 4);
    EXPECT_FALSE(TIEBitmap().WrapMemory(nullptr, 2, 3, ie24RGB));
}

// ---------------------------------------------------------------- exhausted memory

TEST_F(BufferTest, FailedBlockFallsBackToFragmentsThenToAFile) {
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    bitmap.SetLocation(ieMemoryBuffer);
    {
        // 6,000,000 bytes: one block fails, four fragments of 1,500,000 fit.
        TScopedSystemBlockLimit limit(2000000);
        ASSERT_TRUE(bitmap.Allocate(1000, 2000, ie24RGB));
        EXPECT_EQ(bitmap.Location(), ieMemoryBuffer);
        EXPECT_EQ(bitmap.FragmentCount(), 4);
        EXPECT_TRUE(IsZero(bitmap));
        WritePattern(bitmap);
        EXPECT_TRUE(HasPattern(bitmap));
        EXPECT_EQ(bitmap.ScanRow(499), bitmap.ScanRow(0) + 499 * 3000) << "rows run top-down";
    }
    {
        // Eight fragments would be smaller than 10 MiB: no fragments, a file instead.
        TScopedSystemBlockLimit limit(1000000);
        bitmap.SetForceReallocate(true);
        bitmap.SetLocation(ieMemoryBuffer);
        ASSERT_TRUE(bitmap.Allocate(1000, 2000, ie24RGB));
        EXPECT_EQ(bitmap.FragmentCount(), 0);
        EXPECT_EQ(bitmap.Location(), ieTempFile);

        SetAllowFileFallback(false);
        TIEBitmap refused;
        refused.SetStorageThreshold(kNoThreshold);
        refused.SetLocation(ieMemoryBuffer);
        EXPECT_FALSE(refused.Allocate(1000, 2000, ie24RGB));
        EXPECT_TRUE(refused.IsEmpty());

        SetAllowFragments(false);
        TScopedSystemBlockLimit looser(2000000);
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
    const HostileSize sizes[] = {
        {1 << 30, 1 << 30, ie24RGB},
        {INT_MAX, INT_MAX, ieRGB48},
        {1 << 20, 1 << 20, ie24RGB},  // 3 TiB
        {INT_MAX, 1, ieRGB48},
    };
    for (const HostileSize& s : sizes) {
        for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
            SCOPED_TRACE(testing::Message()
                         << s.width << " x " << s.height << " in " << int(location));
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
    cmyk.SetLocation(ieTBitmap);
    EXPECT_EQ(cmyk.Location(), ieMemoryBuffer);
    EXPECT_EQ(cmyk.PixelFormat(), ieCMYK);
    EXPECT_TRUE(HasPattern(cmyk));

    auto grey = BufferIn(ieTBitmap);
    ASSERT_TRUE(grey->Allocate(4, 4, ieGray16));
    EXPECT_EQ(grey->PixelFormat(), ie8g);
    EXPECT_EQ(grey->BitsPerPixel(), 8);
    EXPECT_TRUE(grey->PlatformBitmap()->HasGreyPalette());

    auto indexed = BufferIn(ieTBitmap);
    ASSERT_TRUE(indexed->Allocate(4, 4, ie8p));
    EXPECT_EQ(indexed->PixelFormat(), ie8p);
    EXPECT_EQ(indexed->PaletteLength(), 256);
    indexed->SetPaletteColor(3, TRGB{9, 8, 7});
    EXPECT_EQ(indexed->PlatformBitmap()->Palette()[3], (TRGB{9, 8, 7}));
}

TEST_F(BufferTest, AssignOfFormatsAPlatformBitmapCannotHoldLandsInMemory) {
    for (TIEPixelFormat format : {ieGray16, ie32f, ieCMYK, ieRGB48, ieCIELab}) {
        SCOPED_TRACE(int(format));
        TIEBitmap source(5, 3, format);
        WritePattern(source);
        auto copy = BufferIn(ieTBitmap);
        copy->Assign(source);
        EXPECT_EQ(copy->Location(), ieMemoryBuffer);
        EXPECT_EQ(copy->PixelFormat(), format);
        EXPECT_TRUE(HasPattern(*copy));
    }
}

TEST_F(BufferTest, WrappedPlatformBitmapIsReReadWhenItChanges) {
    TBitmap platform;
    ASSERT_TRUE(platform.SetSize(6, 4));
    {
        TIEBitmap bitmap;
        ASSERT_TRUE(bitmap.WrapBitmap(&platform));
        EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
        bitmap.SetAlpha(0, 0, 10);
        platform.ScanLine(1)[0] = 42;
        EXPECT_EQ(bitmap.ScanRow(1)[0], 42);

        ASSERT_TRUE(platform.SetBitsPerPixel(8));
        ASSERT_TRUE(platform.SetSize(9, 7));
        EXPECT_EQ(bitmap.Width(), 9);
        EXPECT_EQ(bitmap.Height(), 7);
        EXPECT_EQ(bitmap.PixelFormat(), ie8g) << "grey ramp palette";
        EXPECT_EQ(bitmap.RowSize(), 12);
        ASSERT_NE(bitmap.ScanRow(6), nullptr);
        EXPECT_EQ(bitmap.AlphaChannel()->Width(), 9) << "alpha follows the platform bitmap";
        EXPECT_EQ(bitmap.AlphaChannel()->Location(), ieMemoryBuffer);
        platform.PaletteData()[0] = TRGB{1, 1, 2};
        EXPECT_EQ(bitmap.PixelFormat(), ie8p);
    }
    EXPECT_EQ(platform.Width(), 9) << "the wrapped bitmap outlives the buffer";
}

TEST_F(BufferTest, AssignFromPlatformBitmapByDepth) {
    TBitmap mono;
    ASSERT_TRUE(mono.SetBitsPerPixel(1));
    ASSERT_TRUE(mono.SetSize(10, 2));
    mono.ScanLine(0)[0] = 0xA0;
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(kNoThreshold);
    bitmap.Assign(mono);
    EXPECT_EQ(bitmap.PixelFormat(), ie1g);
    EXPECT_TRUE(bitmap.Pixels_ie1g(0, 0));
    EXPECT_FALSE(bitmap.Pixels_ie1g(1, 0));
    EXPECT_TRUE(bitmap.Pixels_ie1g(2, 0));

    // Any other 1-bit palette becomes indices into that palette.
    mono.SetPalette({TRGB{0, 0, 255}, TRGB{0, 255, 0}});
    bitmap.Assign(mono);
    EXPECT_EQ(bitmap.PixelFormat(), ie8p);
    EXPECT_EQ(bitmap.Pixels_ie8(0, 0), 1);
    EXPECT_EQ(bitmap.Pixels_ie8(1, 0), 0);
    EXPECT_EQ(bitmap.GetPaletteColor(1), (TRGB{0, 255, 0}));
    EXPECT_EQ(bitmap.PaletteLength(), 2);

    TBitmap wide;
    ASSERT_TRUE(wide.SetBitsPerPixel(32));
    ASSERT_TRUE(wide.SetSize(3, 3));
    wide.ScanLine(2)[8] = 200;
    bitmap.Assign(wide);
    EXPECT_EQ(bitmap.PixelFormat(), ieRGB32);
    EXPECT_EQ(bitmap.Pixels_ieRGB32(2, 2).b, 200);
}

// ---------------------------------------------------------------- alpha

TEST_F(BufferTest, NewAlphaChannelIsOpaqueUntilALowerValueIsWritten) {
    TIEBitmap bitmap(5, 3, ie24RGB);
    EXPECT_FALSE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.Alpha(1, 1), 255);
    TIEBitmap* alpha = bitmap.AlphaChannel();
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->IsAlphaBuffer());
    EXPECT_EQ(alpha->PixelFormat(), ie8g);
    EXPECT_EQ(alpha->Width(), 5);
    EXPECT_TRUE(alpha->Opaque());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(alpha->Pixels_ie8(x, y), 255);
    }
    EXPECT_EQ(alpha->AlphaChannel(), nullptr) << "an alpha channel has none of its own";

    bitmap.SetOpaque(true);
    bitmap.SetAlpha(4, 2, 255);
    EXPECT_TRUE(alpha->Opaque());
    EXPECT_TRUE(bitmap.Opaque());
    bitmap.SetAlpha(4, 2, 254);
    EXPECT_FALSE(alpha->Opaque());
    EXPECT_FALSE(bitmap.Opaque());

    alpha->RecomputeOpaque();
    EXPECT_FALSE(alpha->Opaque());
    bitmap.SetAlpha(4, 2, 255);
    alpha->RecomputeOpaque();
    EXPECT_TRUE(alpha->Opaque()) << "the padding of 5-byte rows is no pixel";
}

TEST_F(BufferTest, DropAlphaChannelMergesOverTheBackground) {
    struct MergeCase {
        TRGB pixel;
        uint8_t alpha;
        TColor background;
        TRGB expected;
    };
    const MergeCase cases[] = {
        {{0, 0, 0}, 128, 0xFFFFFF, {127, 127, 127}},
        // Even a fully opaque pixel moves one step towards the background (floor division).
        {{200, 100, 0}, 255, 0x000000, {199, 99, 0}},
        {{200, 100, 0}, 255, 0xFFFFFF, {200, 100, 0}},
        {{10, 20, 30}, 0, 0x0000FF, {0, 0, 255}},
        {{10, 20, 30}, 64, 0x808080, {98, 101, 103}},
    };
    for (TIELocation location : {ieMemoryBuffer, ieTempFile}) {
        for (const MergeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << int(location) << " alpha " << int(c.alpha));
            auto bitmap = BufferIn(location);
            ASSERT_TRUE(bitmap->Allocate(2, 1, ie24RGB));
            bitmap->SetPixels_ie24RGB(1, 0, c.pixel);
            bitmap->SetAlpha(1, 0, c.alpha);
            bitmap->DropAlphaChannel(true, c.background);
            EXPECT_FALSE(bitmap->HasAlphaChannel());
            EXPECT_EQ(bitmap->Pixels_ie24RGB(1, 0), c.expected);
        }
    }
    TIEBitmap unmerged(1, 1, ie24RGB);
    unmerged.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
    unmerged.SetAlpha(0, 0, 0);
    unmerged.DropAlphaChannel(false, 0xFFFFFF);
    EXPECT_FALSE(unmerged.HasAlphaChannel());
    EXPECT_EQ(unmerged.Pixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
}

// ---------------------------------------------------------------- content

TEST_F(BufferTest, SetWidthAndHeightKeepTheTopLeftAndResizeTheAlpha) {
    for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        SCOPED_TRACE(int(location));
        auto bitmap = BufferIn(location);
        ASSERT_TRUE(bitmap->Allocate(6, 5, ie24RGB));
        WritePattern(*bitmap);
        bitmap->SetAlpha(1, 1, 50);
        ASSERT_TRUE(bitmap->SetWidth(4));
        ASSERT_TRUE(bitmap->SetHeight(3));
        EXPECT_EQ(bitmap->Width(), 4);
        EXPECT_EQ(bitmap->Height(), 3);
        EXPECT_TRUE(HasPattern(*bitmap));
        EXPECT_EQ(bitmap->Alpha(1, 1), 50);
        EXPECT_EQ(bitmap->AlphaChannel()->Width(), 4);
        ASSERT_TRUE(bitmap->SetWidth(8));
        ASSERT_TRUE(bitmap->SetHeight(6));
        EXPECT_TRUE(HasPattern(*bitmap, 3, 12));
        EXPECT_TRUE(IsZero(*bitmap, 3, 12)) << "the new area is black";
        EXPECT_EQ(bitmap->AlphaChannel()->Height(), 6);
    }
}

TEST_F(BufferTest, CopyRectToClipsAgainstBothBuffers) {
    TIEBitmap source(4, 4, ie8g);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) source.SetPixels_ie8(x, y, static_cast<uint8_t>(10 * y + x));
    }
    TIEBitmap target(3, 3, ie8g);
    // Starts left of and above the target: only source (1..3, 1..3) → target (0..2, 0..2).
    ASSERT_TRUE(source.CopyRectTo(target, 0, 0, -1, -1, 10, 10));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(target.Pixels_ie8(x, y), 10 * (y + 1) + x + 1);
    }
    EXPECT_FALSE(source.CopyRectTo(*std::make_unique<TIEBitmap>(3, 3, ie24RGB), 0, 0, 0, 0, 1, 1));

    TIEBitmap bits(12, 1, ie1g);
    bits.SetPixels_ie1g(0, 0, true);
    bits.SetPixels_ie1g(2, 0, true);
    TIEBitmap bitTarget(12, 1, ie1g);
    bitTarget.Fill(1);
    ASSERT_TRUE(bits.CopyRectTo(bitTarget, 0, 0, 7, 0, 3, 1));
    const bool expected[12] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(bitTarget.Pixels_ie1g(x, 0), expected[x]) << x;
}

TEST_F(BufferTest, FillWritesTheValueInEachFormatAndSetsOpaque) {
    struct FillCase {
        TIEPixelFormat format;
        double value;
        bool opaque;
    };
    const FillCase cases[] = {
        {ie1g, 1, true},
        {ie1g, 0, false},
        {ie8g, 255, true},
        {ie8p, 3, false},
        {ieGray16, 65535, true},
        {ieGray16, 300, false},
        {ie24RGB, 0x0000FF, false},
        {ie24RGB, 0xFFFFFF, true},
        {ieRGB48, 0x0080FF, false},
        {ie32f, 1.0, true},
        {ie32f, 0.25, false},
        {ieRGB32, 0x00FF00, false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.value);
        TIEBitmap bitmap(3, 2, c.format);
        bitmap.Fill(c.value);
        EXPECT_EQ(bitmap.Opaque(), c.opaque);
        switch (c.format) {
            case ie1g:
                EXPECT_EQ(bitmap.ScanRow(1)[0], c.value != 0 ? 0xFF : 0);
                break;
            case ie8g:
            case ie8p:
                EXPECT_EQ(bitmap.Pixels_ie8(2, 1), c.value);
                break;
            case ieGray16:
                EXPECT_EQ(bitmap.Pixels_ieGray16(2, 1), c.value);
                break;
            case ie24RGB:
                EXPECT_EQ(bitmap.Pixels_ie24RGB(2, 1), ColorToRGB(static_cast<TColor>(c.value)));
                break;
            case ieRGB48:
                EXPECT_EQ(bitmap.Pixels_ieRGB48(2, 1), (TRGB48{65535, 128 * 257, 0}));
                break;
            case ie32f:
                EXPECT_EQ(bitmap.Pixels_ie32f(2, 1), static_cast<float>(c.value));
                break;
            case ieRGB32:
                EXPECT_EQ(bitmap.Pixels_ieRGB32(2, 1), (TRGBA{0, 255, 0, 0}));
                break;
            default:
                break;
        }
    }
}

TEST_F(BufferTest, PixelSettersClearOpaqueOnlyBelowTheMaximum) {
    TIEBitmap grey(2, 2, ie8g);
    grey.Fill(255);
    grey.SetPixels_ie8(0, 0, 255);
    EXPECT_TRUE(grey.Opaque());
    grey.SetPixels_ie8(0, 0, 0);
    EXPECT_FALSE(grey.Opaque());
    TIEBitmap deep(2, 2, ieGray16);
    deep.Fill(65535);
    deep.SetPixels_ieGray16(1, 1, 65534);
    EXPECT_FALSE(deep.Opaque());
}

TEST_F(BufferTest, SetPixelFormatConvertsAndKeepsTheAlpha) {
    for (TIELocation location : {ieMemoryBuffer, ieTempFile, ieTBitmap}) {
        SCOPED_TRACE(int(location));
        auto bitmap = BufferIn(location);
        ASSERT_TRUE(bitmap->Allocate(3, 2, ie24RGB));
        bitmap->Fill(0xFFFFFF);
        bitmap->SetPixels_ie24RGB(1, 1, TRGB{0, 0, 0});
        bitmap->SetAlpha(2, 1, 9);
        ASSERT_TRUE(bitmap->SetPixelFormat(ie8g));
        EXPECT_EQ(bitmap->PixelFormat(), ie8g);
        EXPECT_EQ(bitmap->Location(), location);
        EXPECT_EQ(bitmap->Pixels_ie8(0, 0), 255);
        EXPECT_EQ(bitmap->Pixels_ie8(1, 1), 0);
        EXPECT_EQ(bitmap->Alpha(2, 1), 9);
    }
    // A platform bitmap cannot hold CMYK: refused, content unchanged.
    auto platform = BufferIn(ieTBitmap);
    ASSERT_TRUE(platform->Allocate(2, 2, ie24RGB));
    platform->Fill(0x123456);
    EXPECT_FALSE(platform->SetPixelFormat(ieCMYK));
    EXPECT_EQ(platform->PixelFormat(), ie24RGB);
    EXPECT_EQ(platform->Pixels_ie24RGB(1, 1), ColorToRGB(0x123456));
}

// ---------------------------------------------------------------- palette

TEST_F(BufferTest, PaletteIgnoresIndexesOutsideIt) {
    TIEBitmap bitmap(2, 2, ie8p);
    EXPECT_EQ(bitmap.PaletteLength(), 256);
    bitmap.SetPaletteColor(255, TRGB{1, 2, 3});
    bitmap.SetPaletteColor(256, TRGB{4, 5, 6});
    bitmap.SetPaletteColor(-1, TRGB{4, 5, 6});
    EXPECT_EQ(bitmap.GetPaletteColor(255), (TRGB{1, 2, 3}));
    EXPECT_EQ(bitmap.GetPaletteColor(256), TRGB{});
    EXPECT_EQ(bitmap.PaletteData()[255], (TRGB{1, 2, 3}));

    TIEBitmap other(1, 1, ie8p);
    bitmap.CopyPaletteTo(other);
    EXPECT_EQ(other.GetPaletteColor(255), (TRGB{1, 2, 3}));

    bitmap.SetPaletteLength(16);
    EXPECT_EQ(bitmap.PaletteLength(), 16);
    EXPECT_EQ(bitmap.GetPaletteColor(255), TRGB{}) << "outside the shorter palette";
    bitmap.CopyPaletteTo(other);
    EXPECT_EQ(other.PaletteLength(), 16);
    bitmap.SetPaletteLength(1000);
    EXPECT_EQ(bitmap.PaletteLength(), 256);
    EXPECT_EQ(TIEBitmap(1, 1, ie24RGB).PaletteLength(), 0);
}

// ---------------------------------------------------------------- threads

TEST_F(BufferTest, BuffersOnDifferentThreadsGetDistinctTemporaryFiles) {
    constexpr int kThreads = 4;
    constexpr int kBuffersPerThread = 40;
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
                if (!bitmap->Allocate(16, 16, ie24RGB)) continue;
                bitmap->ScanRow(3)[0] = static_cast<uint8_t>(t);
                names[t].push_back(bitmap->TempFileName());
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
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kBuffersPerThread));
}

}  // namespace
}  // namespace velkaro
