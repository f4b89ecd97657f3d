// The load and save frames and the dispatch by extension and by file-type code, driven by a
// made-up picture format.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "document/radidario.h"
#include "document/radidarview.h"
#include "formats/filetypes.h"
#include "formats/registry.h"
#include "formats/streams.h"
#include "image/vazadirer.h"
#include "support/param_names.h"
#include "support/scratch_folder.h"
#include "support/test_picture.h"

namespace velkaro {
namespace {

using testing::DecodeTestPicture;
using testing::MakeTestPicture;
using testing::ScratchFolder;

// The made-up format's type code, used directly with the load frames and for the format registered
// in OutsideReader.
constexpr int32_t kTestFileType = 9300;

// A document whose IO records every progress value and finish notification.
struct WatchedDocument {
    // The handlers are set through the document's setters; the progress and finish counts in the
    // tests below show that they reach the document's IO.
    WatchedDocument() {
        document.SetOnProgress([this](void*, int32_t percent) { progress.push_back(percent); });
        document.SetOnFinishWork([this](void*) { ++finishes; });
        document.OnImageChange = [this](void*) { ++imageChanges; };
    }
    TRadidArIO& IO() { return document.IO(); }

    TRadidArView document;
    std::vector<int32_t> progress;
    int finishes = 0;
    int imageChanges = 0;
};

// The coder holds io by reference, so it must not outlive it. stopAfterRows -1 reads the whole
// picture, and a positive value ends the decode after that many rows.
TIEStreamCoder TestDecoder(TRadidArIO& io, int stopAfterRows = -1) {
    return [&io, stopAfterRows](TStream& stream, TProgressRec& progress) {
        DecodeTestPicture(stream, *io.IEBitmap(), io.Params(), progress, stopAfterRows);
    };
}

TEST(LoadFrame, DecodesThroughTheFrameIntoTheDocument) {
    ScratchFolder folder;
    const std::string file = folder.Write("pic.vkt", MakeTestPicture(5, 4, 72, 150));
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    io.Params().XmpPacket = "<x/>";  // metadata of an earlier load
    io.Params().JpegQuality = 50;    // an encoder setting
    // The load clears metadata such as the XMP packet but keeps encoder settings such as the JPEG
    // quality.
    io.LoadWithFrame(file, kTestFileType, TestDecoder(io));

    EXPECT_FALSE(io.Aborting);
    const TIEBitmap& bitmap = *watched.document.IEBitmap();
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(bitmap.Pixels_ie24RGB(1, 0), (TRGB{21, 28, 35}));  // bytes 3..5 of the pixels
    EXPECT_EQ(io.Params().FileName, file);
    EXPECT_EQ(io.Params().FileType, kTestFileType);
    EXPECT_EQ(io.Params().XmpPacket, "");
    EXPECT_EQ(io.Params().JpegQuality, 50);
    EXPECT_EQ(watched.document.DpiX(), 72);
    EXPECT_EQ(watched.document.DpiY(), 150);
    // A zero update lock shows the frame released every lock it took.
    EXPECT_EQ(watched.document.UpdateLock(), 0);
    // Four rows give 25, 50, 75 and 100 from the decoder, and the finish step adds a second 100;
    // the image changes once for the whole load.
    EXPECT_EQ(watched.progress, (std::vector<int32_t>{25, 50, 75, 100, 100}));
    EXPECT_EQ(watched.finishes, 1);
    EXPECT_EQ(watched.imageChanges, 1);
}

struct ResolutionCase {
    uint16_t fileX, fileY;
    int32_t expectedX, expectedY;
};

// Names each case by its file resolution, such as file_0x1_dpi.
void PrintTo(const ResolutionCase& c, std::ostream* out) {
    *out << "file_" << c.fileX << "x" << c.fileY << "_dpi";
}

class LoadFrameResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(LoadFrameResolution, MissingResolutionBecomes300) {
    ScratchFolder folder;
    const ResolutionCase c = GetParam();
    const std::string file = folder.Write("pic.vkt", MakeTestPicture(2, 2, c.fileX, c.fileY));
    TRadidArView document;
    // The document starts at 50 dpi so the test sees the load replace it. A zero on either axis
    // turns both into 300, while a nonzero pair, however small, is kept.
    document.SetResolution(50, 50);
    TRadidArIO& io = document.IO();
    io.LoadWithFrame(file, kTestFileType, TestDecoder(io));
    EXPECT_EQ(io.Params().DpiX(), c.expectedX);
    EXPECT_EQ(io.Params().DpiY(), c.expectedY);
    EXPECT_EQ(document.DpiX(), c.expectedX);
    EXPECT_EQ(document.DpiY(), c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadFrameResolution,
                         ::testing::Values(ResolutionCase{0, 1, 300, 300},
                                           ResolutionCase{1, 0, 300, 300},
                                           ResolutionCase{2, 96, 2, 96}),
                         testing::PrintedName());

TEST(LoadFrame, EarlyStopStillFinishes) {
    ScratchFolder folder;
    const std::string file = folder.Write("pic.vkt", MakeTestPicture(3, 10, 72, 72));
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    // The decoder stops after 4 of 10 rows. The load is marked as aborted but still reports 100
    // and finishes once.
    io.LoadWithFrame(file, kTestFileType, TestDecoder(io, 4));
    EXPECT_TRUE(io.Aborting);
    ASSERT_FALSE(watched.progress.empty());
    EXPECT_EQ(watched.progress.back(), 100);
    EXPECT_EQ(watched.finishes, 1);
    // Bad data still complete the frame: the name and type are recorded.
    EXPECT_EQ(io.Params().FileName, file);
    EXPECT_EQ(io.Params().FileType, kTestFileType);
}

TEST(LoadFrame, DecoderExceptionPassesAfterTheFinishStep) {
    ScratchFolder folder;
    const std::string file = folder.Write("pic.vkt", MakeTestPicture(2, 2, 72, 72));
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    EXPECT_THROW(io.LoadWithFrame(file, kTestFileType,
                                  [](TStream&, TProgressRec&) { throw EVelkaroError("broken"); }),
                 EVelkaroError);
    // The exception leaves after the finish step. Unlike an early stop, the file name is not
    // recorded.
    EXPECT_EQ(watched.finishes, 1);
    EXPECT_EQ(io.Params().FileName, "");
}

TEST(LoadFrame, UnopenableFileRaisesAfterTheFinishStep) {
    ScratchFolder folder;
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    bool decoded = false;
    try {
        // Opening fails before the decoder can run, and the error text names the cause.
        io.LoadWithFrame(folder / "missing.vkt", kTestFileType,
                         [&](TStream&, TProgressRec&) { decoded = true; });
        FAIL() << "no exception";
    } catch (const EInOutError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot open file"), std::string::npos);
    }
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(watched.finishes, 1);
}

TEST(LoadFrame, WithoutBufferOnlyFinishes) {
    ScratchFolder folder;
    const std::string file = folder.Write("pic.vkt", MakeTestPicture(2, 2, 72, 72));
    TRadidArIO io;
    int finishes = 0;
    io.OnFinishWork = [&](void*) { ++finishes; };
    io.SetAttachedIEBitmap(nullptr);
    bool decoded = false;
    // With no bitmap attached the frame does not decode; it only aborts and finishes.
    io.LoadWithFrame(file, kTestFileType, [&](TStream&, TProgressRec&) { decoded = true; });
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
    io.LoadFromFile(file);  // the dispatcher returns before anything happens
    EXPECT_EQ(finishes, 1);
}

TEST(LoadFrame, StreamFrameClearsTheName) {
    TMemoryStream stream;
    const std::vector<uint8_t> bytes = MakeTestPicture(3, 2, 72, 72);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    io.Params().FileName = "earlier.vkt";
    // A stream load clears the name left by an earlier file and records the type.
    io.LoadStreamWithFrame(stream, kTestFileType, TestDecoder(io));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(watched.document.IEBitmap()->Width(), 3);
    EXPECT_EQ(io.Params().FileName, "");
    EXPECT_EQ(io.Params().FileType, kTestFileType);
    EXPECT_EQ(watched.finishes, 1);
}

// Names that find no loader: nothing is read or changed, Aborting is set, and the finish step
// runs. None of these files exists, which shows that none is opened.
class LoadWithoutLoader : public ::testing::TestWithParam<const char*> {};

TEST_P(LoadWithoutLoader, SetsAbortingAndFinishes) {
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    io.Params().FileName = "before";
    io.Params().FileType = ioGIF;
    // Unknown, missing or empty extensions, a dot in a folder name and URL schemes all end alike:
    // no exception, and the earlier name and type are kept.
    EXPECT_NO_THROW(io.LoadFromFile(GetParam()));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(watched.finishes, 1);
    EXPECT_EQ(io.Params().FileName, "before");
    EXPECT_EQ(io.Params().FileType, ioGIF);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadWithoutLoader,
                         ::testing::Values("/nowhere/notes.txt", "/nowhere/scan", "/nowhere/photo.",
                                           "/nowhere/a.b/c", "", "HTTP://example.invalid/x.jpg",
                                           "ftp://example.invalid/x.png", "/nowhere/clip.AVI"),
                         testing::PrintedName());

TEST(LoadFromFile, WriteOnlyFormatClearsTheRecord) {
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    io.Params().FileName = "before";
    io.Params().FileType = ioGIF;
    io.Params().XmpPacket = "<x/>";
    // Unlike names with no loader, this one clears the record: the name, the type (to ioNone) and
    // the XMP packet, while still aborting without a throw.
    io.LoadFromFile("/nowhere/document.pdf");
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Params().FileName, "");
    EXPECT_EQ(io.Params().FileType, ioNone);
    EXPECT_EQ(io.Params().XmpPacket, "");
    EXPECT_EQ(watched.finishes, 1);
}

// A format registered from outside, reading the test pictures.
class OutsideReader : public ::testing::Test {
  protected:
    // The format is registered for each test and removed in TearDown, so no other test sees it.
    // Reader and writer capture the fixture, so raise_ makes both throw.
    void SetUp() override {
        TIEFileFormatInfo entry;
        entry.FileType = kTestFileType;
        entry.Description = "Test pictures";
        entry.Extensions = "VKT";
        entry.Reader = [this](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool,
                              TProgressRec& progress) {
            if (raise_) throw std::runtime_error("reader failed");
            DecodeTestPicture(stream, bitmap, params, progress);
        };
        entry.Writer = [this](TStream& stream, TIEBitmap& bitmap, TIOParamsVals&, TProgressRec&) {
            if (raise_) throw std::runtime_error("writer failed");
            writtenFormat_ = bitmap.PixelFormat();
            stream.WriteBuffer("VKT", 3);
        };
        RegisterFormat(entry);
    }
    void TearDown() override { UnregisterFormat(kTestFileType); }

    bool raise_ = false;
    TIEPixelFormat writtenFormat_ = ieNone;
};

TEST_F(OutsideReader, LoadsByExtension) {
    ScratchFolder folder;
    // "pic.Vkt" loads through the "VKT" entry, so the extension match here ignores case; the
    // picture's x resolution is 0.
    const std::string file = folder.Write("pic.Vkt", MakeTestPicture(4, 2, 0, 96));
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    io.LoadFromFile(file);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(watched.document.IEBitmap()->Width(), 4);
    EXPECT_EQ(io.Params().FileName, file);
    EXPECT_EQ(io.Params().FileType, kTestFileType);
    // This path keeps the file's resolution as it is; the document ignores 0.
    EXPECT_EQ(io.Params().DpiX(), 0);
    EXPECT_EQ(watched.document.DpiX(), 300);
    EXPECT_EQ(watched.document.DpiY(), 96);
    EXPECT_EQ(watched.finishes, 1);
    EXPECT_EQ(watched.imageChanges, 1);
}

TEST_F(OutsideReader, ReaderExceptionOnlySetsAborting) {
    ScratchFolder folder;
    const std::string file = folder.Write("pic.vkt", MakeTestPicture(2, 2, 72, 72));
    raise_ = true;
    WatchedDocument watched;
    TRadidArIO& io = watched.IO();
    // Through the registered reader an exception is caught and only sets Aborting, unlike
    // LoadWithFrame, where it passes through.
    EXPECT_NO_THROW(io.LoadFromFile(file));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(watched.finishes, 1);
}

TEST_F(OutsideReader, UnopenableFileRaises) {
    ScratchFolder folder;
    WatchedDocument watched;
    // The open still happens before the reader and raises, as with the frame.
    EXPECT_THROW(watched.IO().LoadFromFile(folder / "missing.vkt"), EInOutError);
}

TEST_F(OutsideReader, SaveConvertsToTrueColourAndAppends) {
    TRadidArView document(false);
    // 8-bit grey reaches the writer as 24-bit RGB, and the writer's bytes follow the 2 already in
    // the stream.
    ASSERT_TRUE(document.IEBitmap()->Allocate(3, 3, ie8g));
    int finishes = 0;
    document.SetOnFinishWork([&](void*) { ++finishes; });
    TMemoryStream stream;
    stream.WriteBuffer("ab", 2);
    document.IO().SaveToStream(stream, kTestFileType);
    EXPECT_FALSE(document.IO().Aborting);
    EXPECT_EQ(writtenFormat_, ie24RGB);
    EXPECT_EQ(document.IO().Params().FileType, kTestFileType);
    ASSERT_EQ(stream.Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 5), "abVKT");
    EXPECT_EQ(finishes, 1);

    // A writer exception passes through, after the finish step.
    raise_ = true;
    EXPECT_THROW(document.IO().SaveToStream(stream, kTestFileType), std::runtime_error);
    EXPECT_EQ(finishes, 2);
}

TEST(SaveToStream, FormatWithoutWriterWritesNothing) {
    // ioCUR has no writer and 9999 no registered format. Neither writes a byte, both set Aborting,
    // and, unlike loads, the finish step does not run.
    for (const int32_t fileType : {ioCUR, 9999}) {
        TRadidArView document;
        int finishes = 0;
        document.SetOnFinishWork([&](void*) { ++finishes; });
        ASSERT_TRUE(document.IEBitmap()->Allocate(2, 2, ie24RGB));
        TMemoryStream stream;
        document.IO().SaveToStream(stream, fileType);
        EXPECT_TRUE(document.IO().Aborting) << fileType;
        EXPECT_EQ(stream.Size(), 0) << fileType;
        EXPECT_EQ(finishes, 0) << fileType;
    }
}

}  // namespace
}  // namespace velkaro
