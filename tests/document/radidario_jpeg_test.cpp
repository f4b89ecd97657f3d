// The document's loads and saves through the JPEG codec: file and stream loads, the stream
// frame header and the saver's pixel-format preparation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "document/radidario.h"
#include "formats/filetypes.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/jpegfixtures.h"

namespace velkaro {
namespace {

using testing::BitmapBytes;
using testing::EncodeJpegFixture;
using testing::MakePatternBitmap;
using testing::TJpegFixtureSpec;

// Copies the whole stream content, whatever the current position.
std::vector<uint8_t> Contents(TMemoryStream& stream) {
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// The path is built from the process id, so parallel test processes get different files. One
// process has a single name, so only one instance may live at a time, as in the loop below; the
// destructor deletes the file.
class TempJpegFile {
  public:
    explicit TempJpegFile(const std::vector<uint8_t>& bytes)
        : path_(std::filesystem::temp_directory_path() /
                ("velkaro-jpegio-" + std::to_string(::getpid()) + ".jpg")) {
        FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~TempJpegFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

TEST(JpegIO, FileLoaderFixesMissingResolutionAndRecordsTheFile) {
    const struct {
        bool jfif;
        uint8_t unit;
        uint16_t density;
        int32_t dpi;
    } cases[] = {{false, 1, 300, 300}, {true, 0, 1, 300}, {true, 1, 72, 72}};
    for (const auto& c : cases) {
        TJpegFixtureSpec spec;
        spec.writeJfif = c.jfif;
        spec.densityUnit = c.unit;
        spec.xDensity = spec.yDensity = c.density;
        TempJpegFile file(EncodeJpegFixture(spec));
        TRadidArIO io;
        int finished = 0;
        // Each load must report its finish step exactly once.
        io.OnFinishWork = [&finished](void*) { ++finished; };
        io.LoadFromFile(file.Path());
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(io.IEBitmap()->Width(), 16);
        EXPECT_EQ(io.Params().DpiX(), c.dpi) << c.jfif << int(c.unit);
        EXPECT_EQ(io.Params().FileType, ioJPEG);
        EXPECT_EQ(io.Params().FileName, file.Path());
        EXPECT_EQ(finished, 1);
    }
}

TEST(JpegIO, MissingFileRaisesAfterTheFinishStep) {
    TRadidArIO io;
    int finished = 0;
    io.OnFinishWork = [&finished](void*) { ++finished; };
    // The failed open still runs the finish step before the exception leaves.
    EXPECT_THROW(io.LoadFromFile("/nonexistent/velkaro/none.jpg"), EInOutError);
    EXPECT_EQ(finished, 1);
}

TEST(JpegIO, FramedStreamRoundTripLeavesStreamBehindTheFrame) {
    TRadidArIO writer;
    writer.IEBitmap()->Assign(*MakePatternBitmap(24, 12));
    // With StreamHeaders the saver writes a 12-byte frame before the JPEG. The 3 lead and 2 trail
    // bytes show that it neither overwrites nor reads past its own span.
    writer.StreamHeaders = true;
    TMemoryStream stream;
    const std::vector<uint8_t> lead = {1, 2, 3};
    stream.Write(lead.data(), 3);
    writer.SaveToStream(stream, ioJPEG);
    ASSERT_FALSE(writer.Aborting);
    const std::vector<uint8_t> trail = {9, 9};
    stream.Write(trail.data(), 2);

    const auto bytes = Contents(stream);
    // Frame layout: "JFIF", a zero byte, then at frame bytes 8 to 11 the JPEG's length,
    // little-endian, then the JPEG's start-of-image FF D8. For a 1017-byte stream the length is
    // 1017 − 3 − 12 − 2 = 1000.
    ASSERT_GT(bytes.size(), 3u + 12u + 2u);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 7), "JFIF");
    EXPECT_EQ(bytes[7], 0);
    const uint32_t length = bytes[11] | bytes[12] << 8 | bytes[13] << 16 | bytes[14] << 24;
    EXPECT_EQ(length, bytes.size() - 3 - 12 - 2);
    EXPECT_EQ(bytes[15], 0xFF);
    EXPECT_EQ(bytes[16], 0xD8);

    TRadidArIO reader;
    stream.SetPosition(3);
    reader.LoadFromStream(stream, ioJPEG);
    EXPECT_FALSE(reader.Aborting);
    EXPECT_EQ(reader.IEBitmap()->Width(), 24);
    // The reader uses that length to stop exactly at the JPEG's end, leaving the 2 trail bytes
    // unread; a stream load records no file name.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()) - 2);
    EXPECT_TRUE(reader.Params().FileName.empty());
}

TEST(JpegIO, UnframedStreamIsReadFromItsPosition) {
    // A fresh IO reads without the frame header, starting at the stream's position.
    const auto jpeg = EncodeJpegFixture({});
    TMemoryStream stream = testing::StreamOf(jpeg);
    TRadidArIO io;
    io.LoadFromStream(stream, ioJPEG);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.IEBitmap()->Height(), 16);
}

TEST(JpegIO, SaverConvertsOtherFormatsInPlaceButKeepsBilevel) {
    const struct {
        TIEPixelFormat before;
        TIEPixelFormat after;
    } cases[] = {{ie8g, ie24RGB}, {ie8p, ie24RGB}, {ie1g, ie1g}, {ie24RGB, ie24RGB}};
    for (const auto& c : cases) {
        TRadidArIO io;
        ASSERT_TRUE(io.IEBitmap()->Allocate(8, 8, c.before));
        TMemoryStream stream;
        io.SaveToStream(stream, ioJPEG);
        EXPECT_FALSE(io.Aborting) << int(c.before);
        EXPECT_EQ(io.IEBitmap()->PixelFormat(), c.after) << int(c.before);
        EXPECT_GT(stream.Size(), 0) << int(c.before);
    }
}

TEST(JpegIO, SaverFinishesEvenWithoutBufferOrOnError) {
    TRadidArIO io;
    int finished = 0;
    std::vector<int32_t> reports;
    io.OnFinishWork = [&finished](void*) { ++finished; };
    io.OnProgress = [&reports](void*, int32_t percent) { reports.push_back(percent); };
    // With no bitmap attached the save writes nothing and does not abort, yet still runs the
    // finish step.
    io.SetAttachedIEBitmap(nullptr);
    TMemoryStream stream;
    io.SaveToStream(stream, ioJPEG);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(finished, 1);

    // 300 rows give many progress steps. The last row report is 99, and the finish step adds 100.
    TIEBitmap bitmap(8, 300, ie24RGB);
    io.SetAttachedIEBitmap(&bitmap);
    reports.clear();
    io.SaveToStream(stream, ioJPEG);
    EXPECT_EQ(finished, 2);
    // The rows stop at 99 (the factor is not exact); the finish step reports the 100.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2], 99);
    EXPECT_EQ(reports.back(), 100);

    // A JPEG segment's 16-bit length counts its own 2 bytes, so a 65535-byte payload cannot be
    // written. The codec throws, and the finish step still runs.
    io.Params().JpegMarkerList.AddMarker(0xE3, std::vector<uint8_t>(65535, 1));
    EXPECT_THROW(io.SaveToStream(stream, ioJPEG), EIEJpegException);
    EXPECT_EQ(finished, 3);
}

}  // namespace
}  // namespace velkaro
