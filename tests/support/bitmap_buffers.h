// Helpers for the image-buffer tests: a fixture with its own temporary folder, buffers
// placed in a chosen location, and a row pattern to write and check.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "image/storagesettings.h"
#include "image/vazadirer.h"
#include "support/param_names.h"

namespace velkaro {

// By name, in messages and in the names of parameterised cases.
inline void PrintTo(TIELocation location, std::ostream* out) {
    static const char* const kNames[] = {"ieMemoryBuffer", "ieTempFile", "ieTBitmap"};
    if (location < std::size(kNames))
        *out << kNames[location];
    else
        *out << "location " << int(location);
}
inline void PrintTo(TIEPixelFormat format, std::ostream* out) {
    static const char* const kNames[] = {"ieNone",   "ie1g",     "ie8p",   "ie8g",
                                         "ieGray16", "ie24RGB",  "ie32f",  "ieCMYK",
                                         "ieRGB48",  "ieCIELab", "ieRGB32"};
    if (format < std::size(kNames))
        *out << kNames[format];
    else
        *out << "format " << int(format);
}

namespace testing {

inline constexpr int64_t kNoThreshold = INT64_MAX;

// Restores the process-wide storage settings a test changed, and gives every test its own
// temporary folder, which must be empty again once the test's buffers are gone.
class BufferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("vazadirer-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        SetTempFolder(folder_.string());
    }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(folder_))
            << "temporary files left behind in " << folder_;
        std::filesystem::remove_all(folder_);
        SetTempFolder("");
        SetDefaultStorageThreshold(std::nullopt);
        SetAllowFragments(true);
        SetAllowFileFallback(true);
    }

    std::filesystem::path folder_;
};

// The same test for a buffer in each location.
class LocationTest : public BufferTest, public ::testing::WithParamInterface<TIELocation> {};

inline int64_t PixelBytesOf(const TIEBitmap& bitmap) {
    return (static_cast<int64_t>(bitmap.Width()) * bitmap.BitsPerPixel() + 7) / 8;
}

inline uint8_t PatternByte(int row, int64_t column) {
    return static_cast<uint8_t>(row * 31 + column * 7 + 1);
}

// Writes a pattern that differs from row to row and byte to byte, one ScanRow at a time.
inline void WritePattern(TIEBitmap& bitmap) {
    for (int r = 0; r < bitmap.Height(); ++r) {
        uint8_t* row = bitmap.ScanRow(r);
        for (int64_t i = 0; i < PixelBytesOf(bitmap); ++i) row[i] = PatternByte(r, i);
    }
    bitmap.ReleaseRows();
}

// The pattern in the first `rows` rows (all when negative), first `bytes` bytes of each
// (the pixel bytes when negative).
inline ::testing::AssertionResult HasPattern(TIEBitmap& bitmap, int rows = -1, int64_t bytes = -1) {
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

// Zero pixel bytes from row `firstRow` on, and from byte `firstByte` on in the rows above.
inline ::testing::AssertionResult IsZero(TIEBitmap& bitmap, int firstRow = 0,
                                         int64_t firstByte = 0) {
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

// A buffer that ends up in `location` whatever its size.
inline std::unique_ptr<TIEBitmap> BufferIn(TIELocation location) {
    auto bitmap = std::make_unique<TIEBitmap>();
    bitmap->SetStorageThreshold(location == ieTempFile ? 0 : kNoThreshold);
    bitmap->SetLocation(location);
    return bitmap;
}

}  // namespace testing
}  // namespace velkaro
