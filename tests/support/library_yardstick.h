// Checks for the readers of formats decoded by their own libraries: a fixture read in full
// against its yardstick (NAME.ppm, NAME.alpha.ppm written by tests/data/<format>/make_fixtures.sh
// from the library's own decoding tool).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/byte_stream.h"
#include "support/ppm_file.h"
#include "support/reader_run.h"
#include "support/row_recorder.h"

namespace velkaro::testing {

inline std::string FixturePath(const std::string& folder, const std::string& file) {
    return std::string(VELKARO_TEST_DATA) + "/" + folder + "/" + file;
}

inline std::vector<uint8_t> FixtureBytes(const std::string& folder, const std::string& file) {
    return FileBytes(FixturePath(folder, file));
}

// What a header-deep read of a fixture puts in the record.
struct TExpectedRecord {
    const char* file;
    const char* codec;
    int32_t width, height, bits, samples, frames;
    int32_t storedWidth = 0;  // 0: as displayed
    int32_t storedHeight = 0;
};

inline void ExpectHeaderOnlyRecord(TReaderFunction read, const std::string& folder,
                                   const TExpectedRecord& c) {
    TReaderRun run;
    run.Read(read, FixtureBytes(folder, c.file), true);
    EXPECT_FALSE(run.aborting);
    EXPECT_TRUE(run.bitmap.IsEmpty());
    EXPECT_EQ(run.params.CodecName, c.codec);
    EXPECT_EQ(run.params.Width, c.width);
    EXPECT_EQ(run.params.Height, c.height);
    EXPECT_EQ(run.params.StoredWidth, c.storedWidth != 0 ? c.storedWidth : c.width);
    EXPECT_EQ(run.params.StoredHeight, c.storedHeight != 0 ? c.storedHeight : c.height);
    EXPECT_EQ(run.params.BitsPerSample, c.bits);
    EXPECT_EQ(run.params.SamplesPerPixel, c.samples);
    EXPECT_EQ(run.params.ImageCount(), c.frames);
}

// Reads the fixture and expects every sample within `tolerance` of the yardstick, and a mask
// exactly when the yardstick has alpha below 255 somewhere (an opaque mask is left out).
inline void ExpectYardstickPixels(TReaderFunction read, const std::string& folder,
                                  const std::string& file, int tolerance = 0) {
    SCOPED_TRACE(file);
    const std::string base = FixturePath(folder, file.substr(0, file.rfind('.')));
    const TPpmPicture expected = ReadPpm(base + ".ppm");
    const TPpmPicture alpha = ReadPpm(base + ".alpha.ppm");
    ASSERT_GT(expected.width, 0) << "no yardstick for " << file;
    TReaderRun run;
    run.Read(read, FixtureBytes(folder, file));
    ASSERT_FALSE(run.aborting);
    ASSERT_EQ(run.bitmap.Width(), expected.width);
    ASSERT_EQ(run.bitmap.Height(), expected.height);
    const bool seeThrough =
        std::any_of(alpha.rgb.begin(), alpha.rgb.end(), [](uint8_t value) { return value != 255; });
    ASSERT_EQ(run.mask != nullptr, seeThrough);
    int worst = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const TRGB got = run.bitmap.Pixels_ie24RGB(x, y);
            const TRGB want = expected.At(x, y);
            worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g),
                              std::abs(got.b - want.b)});
            if (seeThrough) {
                ASSERT_EQ(run.mask->Pixel(x, y), alpha.At(x, y).r) << x << "," << y;
            }
        }
    }
    EXPECT_LE(worst, tolerance);
}

// Reads the fixture with a row stream offered and expects every row sent there, in order, as
// the read into the buffer gives it, and the buffer left empty.
inline void ExpectRowsStreamedInOrder(TReaderFunction read, const std::string& folder,
                                      const std::string& file) {
    const std::vector<uint8_t> bytes = FixtureBytes(folder, file);
    TReaderRun whole;
    whole.Read(read, bytes);
    TRowRecorder rows;
    TReaderRun streamed;
    streamed.rowStream = &rows;
    streamed.Read(read, bytes);
    EXPECT_FALSE(streamed.aborting);
    EXPECT_TRUE(streamed.bitmap.IsEmpty());
    const int width = whole.bitmap.Width();
    ASSERT_EQ(rows.order.size(), static_cast<size_t>(whole.bitmap.Height()));
    for (int y = 0; y < whole.bitmap.Height(); ++y) {
        EXPECT_EQ(rows.order[y], y);
        const uint8_t* row = whole.bitmap.ScanRow(y);
        EXPECT_EQ(rows.rows[y], std::vector<uint8_t>(row, row + width * 3)) << y;
    }
}

}  // namespace velkaro::testing
