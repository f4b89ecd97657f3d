/*
 * Exercises the conversion library end to end. It covers the quality search that aims an encoding
 * at a byte target, the rule that names the output file, and the path checks with the codes they
 * return. It also runs whole Resize calls on test pictures and real photos. Whole-request tests
 * register a reader for ".vkt" in SetUp and remove it in TearDown, so pictures built by
 * MakeTestPicture take the same road as real formats. Each test works in its own ScratchFolder and
 * checks what was left in the output folder as well as the returned ResizeResult. The codes seen
 * are 0 for success, 2 for a bad source, 5 for a bad save folder, 4 for a save folder equal to the
 * source's, and 3 for a failed conversion.
 */
#include "library/qualitysearch.h"
#include "library/uDLL.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "formats/filetypes.h"
#include "formats/registry.h"
#include "support/scratch_folder.h"
#include "support/test_picture.h"

namespace velkaro {
namespace {

using testing::MakeTestPicture;
using testing::ScratchFolder;

// --- quality search ----------------------------------------------------------------------------

struct SearchCase {
    const char* name;
    // Maps a quality to the size its encoding would have; every case aims at the same 10,000-byte
    // target, so `expected` is the exact sequence of qualities the search must try.
    std::function<int64_t(int32_t quality)> sizeAt;  // for a target of 10,000 bytes
    std::vector<int32_t> expected;
};

class QualitySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(QualitySearch, TriesTheseQualities) {
    std::vector<int32_t> encoded;
    // The callback records each quality it is asked for, so comparing `encoded` with
    // qualitiesTried proves the plain search encodes each tried quality once, in order, and
    // nothing else.
    const QualitySearchResult result = SearchQuality(10000, [&](int32_t quality) {
        encoded.push_back(quality);
        return GetParam().sizeAt(quality);
    });
    EXPECT_EQ(result.qualitiesTried, GetParam().expected);
    EXPECT_EQ(encoded, GetParam().expected);
    // The search keeps its last encoding rather than the closest one, so the final quality is
    // always the last tried, even when an earlier try came nearer.
    EXPECT_EQ(result.finalQuality, GetParam().expected.back());  // the last encoding is kept

    // With a second core the same steps are taken, whatever was encoded beside them.
    for (const bool spareCore : {false, true}) {
        TMemoryStream chosen;
        const QualitySearchResult ahead = SearchQualityAhead(
            10000,
            [&](int32_t quality, TMemoryStream& out, const std::atomic<bool>&) {
                // Each encoding writes one byte holding its quality (qualities are at most 100, so
                // they fit in a byte); the single byte left in `chosen` then shows which encoding
                // the search kept.
                const uint8_t mark = static_cast<uint8_t>(quality);
                out.Write(&mark, 1);
                return GetParam().sizeAt(quality);
            },
            spareCore, chosen);
        EXPECT_EQ(ahead.qualitiesTried, GetParam().expected) << "spare core " << spareCore;
        // Exactly one encoding's bytes must end up in `chosen`, so encodings made beside the
        // search are never appended to it.
        ASSERT_EQ(chosen.Size(), 1);
        EXPECT_EQ(chosen.Memory()[0], GetParam().expected.back());
    }
}

// Worked case SizeFollowsQuality: 50 gives 15,000 (too big), 28 gives 8,400 (too small), 39 gives
// 11,700 (17 % over) and 34 gives 10,200, which is within 10 %, so the search stops there.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, QualitySearch,
    ::testing::Values(
        SearchCase{"AllTooBig", [](int32_t) { return 1000000; }, {50, 28, 16, 10, 8, 6}},
        SearchCase{"AllTooSmall", [](int32_t) { return 1; }, {50, 75, 88, 94, 97, 98, 99, 100}},
        SearchCase{"NothingEncoded", [](int32_t) { return 0; }, {50, 75, 88, 94, 97, 98, 99, 100}},
        SearchCase{"CloseAtOnce", [](int32_t) { return 10999; }, {50}},
        // exactly 10 % off is not close enough in single precision
        SearchCase{"TenPercentAbove", [](int32_t q) { return q == 50 ? 11000 : 10000; }, {50, 28}},
        SearchCase{"TenPercentBelow", [](int32_t q) { return q == 50 ? 9000 : 10000; }, {50, 75}},
        SearchCase{
            "SizeFollowsQuality", [](int32_t q) { return int64_t{q} * 300; }, {50, 28, 39, 34}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- output name -------------------------------------------------------------------------------

TEST(Pipeline, OutputPathRule) {
    // Only the last extension is dropped, whatever its case; a dot in a folder name is not taken
    // as one, a trailing dot leaves nothing behind, and a folder's trailing slash is not doubled.
    const struct {
        const char* folder;
        const char* source;
        const char* expected;
    } cases[] = {
        {"/out", "/in/photo.PNG", "/out/photo.jpg"},
        {"/out/", "/in/a.b.tif", "/out/a.b.jpg"},
        {"out", "scan", "out/scan.jpg"},
        {"/out", "/in.d/scan", "/out/scan.jpg"},
        {"/", "/in/x.jpeg", "/x.jpg"},
        {"/out", "rel/photo.", "/out/photo.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputPathFor(c.folder, c.source), c.expected) << c.source;
}

// --- path checks -------------------------------------------------------------------------------

class PathChecks : public ::testing::Test {
  protected:
    // Builds a source folder holding a photo, an empty output folder, a plain file to pass where a
    // folder is wanted, and a link to the source folder.
    void SetUp() override {
        source = folder.Folder("src");
        photo = folder.Write("src/photo.jpg", {1, 2, 3});
        out = folder.Folder("out");
        plainFile = folder.Write("file.txt", {1});
        // The link lets the spelling test show that folders are compared after links are resolved,
        // not by their text.
        std::filesystem::create_directory_symlink(source, folder / "srclink");
    }
    ScratchFolder folder;
    std::string source, photo, out, plainFile;
};

// The first call has both paths bad and still gets 2, so the source is checked before the save
// folder; the same-folder check (4) runs only once both paths are valid.
TEST_F(PathChecks, CodesInTheirOrder) {
    EXPECT_EQ(CheckRequestPaths(folder / "none.jpg", folder / "nofolder"), 2);
    EXPECT_EQ(CheckRequestPaths(source, out), 2);  // a folder is no source file
    EXPECT_EQ(CheckRequestPaths("", out), 2);
    EXPECT_EQ(CheckRequestPaths(photo, plainFile), 5);
    EXPECT_EQ(CheckRequestPaths(photo, folder / "nofolder"), 5);
    EXPECT_EQ(CheckRequestPaths(photo, ""), 5);
    EXPECT_EQ(CheckRequestPaths(photo, plainFile), 5);
    EXPECT_EQ(CheckRequestPaths(photo, source), 4);  // source fine, folder the same
    EXPECT_EQ(CheckRequestPaths(photo, out), 0);
}

TEST_F(PathChecks, TheSourceFolderSpelledOtherwise) {
    // A relative spelling depends on the working directory, so it is computed from current_path
    // rather than written out.
    const std::string relative =
        std::filesystem::relative(source, std::filesystem::current_path()).string();
    for (const std::string& spelling : {source + "/", source + "/.", out + "/../src", relative,
                                        folder / "srclink", folder / "srclink/"}) {
        // Trailing slash, trailing dot, a hop through a sibling and back, a relative path and the
        // link must all count as the source folder itself.
        EXPECT_EQ(CheckRequestPaths(photo, spelling), 4) << spelling;
    }
    // The source spelled through the link is still in the same folder.
    EXPECT_EQ(CheckRequestPaths(folder / "srclink/photo.jpg", source), 4);
}

TEST(Pipeline, RootAsBothFolders) {
    std::string rootFile;
    // Looks for any regular file directly under the root, since the test needs a source whose
    // folder is "/".
    for (const auto& entry : std::filesystem::directory_iterator("/")) {
        if (entry.is_regular_file()) {
            rootFile = entry.path().string();
            break;
        }
    }
    if (rootFile.empty()) GTEST_SKIP() << "no file directly in /";
    EXPECT_EQ(CheckRequestPaths(rootFile, "/"), 4);
    // A doubled slash names the root too and must still be seen as the source's folder.
    EXPECT_EQ(CheckRequestPaths(rootFile, "//"), 4);
}

// --- whole requests ----------------------------------------------------------------------------

TEST(Pipeline, UnknownExtensionFailsAndClampsTheArguments) {
    // Widths and heights are held to at least 100 and heights to at most 2000; sharpening to
    // 0..20; the target to 5..500 KB. The third row sits inside these bounds and passes unchanged.
    const struct {
        int32_t in[4];
        int32_t clamped[4];
    } cases[] = {
        {{50, 5000, -3, 0}, {100, 2000, 0, 5}},
        {{-1, 2500, 25, 1000}, {100, 2000, 20, 500}},
        {{1999, 101, 19, 499}, {1999, 101, 19, 499}},
    };
    ScratchFolder folder;
    const std::string notes = folder.Write("in/notes.txt", {});
    const std::string out = folder.Folder("out");
    for (const auto& c : cases) {
        // The unknown ".txt" extension fails with 3, yet the result still reports the clamped
        // arguments, so clamping happens before the format is looked up.
        const ResizeResult result = Resize({notes, out, c.in[0], c.in[1], c.in[2], c.in[3]});
        EXPECT_EQ(result.code, 3);
        EXPECT_EQ(result.maxWidth, c.clamped[0]);
        EXPECT_EQ(result.maxHeight, c.clamped[1]);
        EXPECT_EQ(result.sharpenFactor, c.clamped[2]);
        EXPECT_EQ(result.desiredKB, c.clamped[3]);
    }
    // A failed request must leave no file, partial or temporary, in the output folder.
    EXPECT_TRUE(folder.Entries(out).empty());
}

TEST(Pipeline, PathCodesComeFirst) {
    ScratchFolder folder;
    const std::string out = folder.Folder("out");
    // No reader is registered for ".vkt" here, yet the missing source gives 2, not 3: path codes
    // win over format codes.
    EXPECT_EQ(Resize({folder / "missing.vkt", folder / "missing", 500, 500, 0, 50}).code, 2);
    const std::string notes = folder.Write("notes.txt", {});
    // The notes file passed as the save folder gives 5 before its unknown extension is ever looked
    // at.
    EXPECT_EQ(Resize({notes, notes, 500, 500, 0, 50}).code, 5);
    // Saving into the source's own folder gives 4 even though ".txt" would fail with 3.
    EXPECT_EQ(Resize({notes, folder.Path().string(), 500, 500, 0, 50}).code, 4);
}

// Requests that run the whole road read test pictures through a reader registered for ".vkt".
class WholeRequest : public ::testing::Test {
  protected:
    // Registers the test-picture decoder under file type 9400 with the extension "VKT"; TearDown
    // removes it, so tests outside this fixture never see it.
    void SetUp() override {
        TIEFileFormatInfo entry;
        entry.FileType = kFileType;
        entry.Extensions = "VKT";
        entry.Reader = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool,
                          TProgressRec& progress) {
            testing::DecodeTestPicture(stream, bitmap, params, progress);
        };
        RegisterFormat(entry);
        out = folder.Folder("out");
    }
    void TearDown() override { UnregisterFormat(kFileType); }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static constexpr int32_t kFileType = 9400;
    ScratchFolder folder;
    std::string out;
};

TEST_F(WholeRequest, PictureWithoutSizeFails) {
    // A picture with zero width cannot be fitted into a box, so the request fails with 3 and
    // writes nothing.
    const std::string source = folder.Write("in/empty.vkt", MakeTestPicture(0, 10, 72, 72));
    EXPECT_EQ(Resize({source, out, 500, 500, 0, 50}).code, 3);
    EXPECT_TRUE(folder.Entries(out).empty());
}

TEST_F(WholeRequest, FitsTheBoxAndWritesTheJpeg) {
    // 3000 × 2000 in a 1000 box scales by 1000/3000, giving a height of 666.67, which is cut to
    // 666, not rounded; 1000 × 2000 is limited by height and becomes 500 × 1000.
    const struct {
        uint16_t width, height;
        int32_t boxWidth, boxHeight;
        int32_t expectedWidth, expectedHeight;
    } cases[] = {
        {400, 300, 1000, 1000, 1000, 750},  // enlarged
        {3000, 2000, 1000, 1000, 1000, 666},
        {1000, 2000, 1000, 1000, 500, 1000},
        {200, 100, 200, 100, 200, 100},  // same ratio: fitted by width
    };
    for (const auto& c : cases) {
        const std::string source =
            folder.Write("in/pic.vkt", MakeTestPicture(c.width, c.height, 72, 72));
        const ResizeResult result = Resize({source, out, c.boxWidth, c.boxHeight, 2, 20});
        ASSERT_EQ(result.code, 0) << c.width << "x" << c.height;
        EXPECT_EQ(result.outputPath, out + "/pic.jpg");
        EXPECT_EQ(result.outputWidth, c.expectedWidth);
        EXPECT_EQ(result.outputHeight, c.expectedHeight);
        // The file on disk must match outputBytes, so the size reported is that of the bytes
        // finally written.
        const std::vector<uint8_t> written = ReadFile(result.outputPath);
        EXPECT_EQ(static_cast<int64_t>(written.size()), result.outputBytes);
        ASSERT_GE(written.size(), 3u);
        // 0xFF 0xD8 is the JPEG start-of-image marker, so a JPEG was written, not some other
        // format.
        EXPECT_EQ(written[0], 0xFF);
        EXPECT_EQ(written[1], 0xD8);
        ASSERT_FALSE(result.qualitiesTried.empty());
        EXPECT_EQ(result.finalQuality, result.qualitiesTried.back());
    }
    // The same output name was written four times; only pic.jpg may remain, with no temporary file
    // left over.
    EXPECT_EQ(folder.Entries(out), std::vector<std::string>{"pic.jpg"});  // no temporary left
}

// Without enlarging, a picture that fits the box keeps its size; larger ones are fitted as
// always. JPEG and PNG readers would fit on the way; they load such a picture whole instead.
TEST_F(WholeRequest, WithoutEnlargingSmallPicturesKeepTheirSize) {
    // 1001 × 500 in a 1000 box is just too wide: 500 × 1000 / 1001 = 499.5, cut to 499. 300 × 900
    // in 800 × 600 is limited by height: 900 shrinks to 600 and 300 to 200.
    const struct {
        std::string source;
        int32_t boxWidth, boxHeight;
        int32_t expectedWidth, expectedHeight;
    } cases[] = {
        {folder.Write("in/small.vkt", MakeTestPicture(400, 300, 72, 72)), 1000, 1000, 400, 300},
        {folder.Write("in/exact.vkt", MakeTestPicture(1000, 500, 72, 72)), 1000, 500, 1000, 500},
        {folder.Write("in/wide.vkt", MakeTestPicture(1001, 500, 72, 72)), 1000, 1000, 1000, 499},
        {folder.Write("in/tall.vkt", MakeTestPicture(300, 900, 72, 72)), 800, 600, 200, 600},
        {std::string(VELKARO_SAMPLES_DIR) + "/astronaut.jpg", 1000, 1000, 512, 512},
        {std::string(VELKARO_SAMPLES_DIR) + "/rocket.jpg", 500, 500, 500, 333},
    };
    for (const auto& c : cases) {
        ResizeRequest request{c.source, out, c.boxWidth, c.boxHeight, 2, 20};
        // With enlarge off, a picture already inside the box keeps its own size, as the 400 × 300
        // and 1000 × 500 rows show.
        request.enlarge = false;
        const ResizeResult result = Resize(request);
        ASSERT_EQ(result.code, 0) << c.source;
        EXPECT_EQ(result.outputWidth, c.expectedWidth) << c.source;
        EXPECT_EQ(result.outputHeight, c.expectedHeight) << c.source;
    }
}

TEST_F(WholeRequest, BrokenOffPictureIsStillWritten) {
    // The source is cut short, so the reader delivers only part of the picture; the request still
    // succeeds and fits the full 200 × 200 size to 100.
    const std::string source = folder.Write("in/cut.vkt", MakeTestPicture(200, 200, 72, 72, 50));
    const ResizeResult result = Resize({source, out, 100, 100, 0, 20});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.outputWidth, 100);
}

TEST_F(WholeRequest, ReplacesAnOlderFileButNeverAFolder) {
    const std::string source = folder.Write("in/pic.vkt", MakeTestPicture(120, 80, 72, 72));
    folder.Write("out/pic.jpg", {'o', 'l', 'd'});
    ASSERT_EQ(Resize({source, out, 100, 100, 0, 20}).code, 0);
    // The old three-byte file is overwritten: its first byte is now the JPEG marker.
    EXPECT_EQ(ReadFile(out + "/pic.jpg")[0], 0xFF);

    // A folder in the way of the output name: the request fails and leaves it alone.
    const std::string blocked = folder.Folder("blocked");
    folder.Folder("blocked/pic.jpg");
    // A folder standing at the output name makes the request fail with 3, and the folder stays in
    // place as the only entry.
    EXPECT_EQ(Resize({source, blocked, 100, 100, 0, 20}).code, 3);
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/pic.jpg"));
    EXPECT_EQ(folder.Entries(blocked), std::vector<std::string>{"pic.jpg"});
}

TEST_F(WholeRequest, CancelledRequestWritesNothing) {
    const std::string source = folder.Write("in/pic.vkt", MakeTestPicture(120, 80, 72, 72));
    // The cancel flag is already set when Resize is called, so it reports code 3 with `cancelled`
    // true and writes nothing.
    const std::atomic<bool> cancel{true};
    ResizeRequest request{source, out, 100, 100, 0, 20};
    request.cancel = &cancel;
    const ResizeResult result = Resize(request);
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(folder.Entries(out).empty());
}

TEST_F(WholeRequest, OutputNameThatIsALinkIsReplacedNotFollowed) {
    const std::string source = folder.Write("in/pic.vkt", MakeTestPicture(120, 80, 72, 72));
    const std::string elsewhere = folder.Write("elsewhere.jpg", {'k', 'e', 'e', 'p'});
    // The output name is made a link to a file elsewhere before the request runs.
    std::filesystem::create_symlink(elsewhere, out + "/pic.jpg");
    ASSERT_EQ(Resize({source, out, 100, 100, 0, 20}).code, 0);
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/pic.jpg"));
    EXPECT_EQ(ReadFile(out + "/pic.jpg")[0], 0xFF);
    // The link is replaced by a regular file, and the file it pointed to keeps its four bytes, so
    // writing never goes through the link.
    EXPECT_EQ(ReadFile(elsewhere), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(WholeRequest, ParallelRequestsOnDifferentFiles) {
    constexpr int kThreads = 4;
    std::vector<std::string> sources;
    for (int i = 0; i < kThreads; ++i) {
        // Sources of widths 160 to 190 and height 120 each shrink to 100 wide; their names p0 to
        // p3 give four distinct outputs.
        sources.push_back(folder.Write("in/p" + std::to_string(i) + ".vkt",
                                       MakeTestPicture(160 + 10 * i, 120, 72, 72)));
    }
    std::vector<ResizeResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own slot of `results`, and the vector is sized before the
        // threads start, so no slot moves while they run.
        threads.emplace_back([&, i] { results[i] = Resize({sources[i], out, 100, 100, 3, 10}); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i].code, 0) << i;
        EXPECT_EQ(results[i].outputWidth, 100) << i;
    }
    // Four files must land: no request may overwrite or delete another's output.
    EXPECT_EQ(folder.Entries(out).size(), static_cast<size_t>(kThreads));
}

// --- real pictures -------------------------------------------------------------------------------

std::filesystem::path PngSuite() {
    return std::filesystem::path(VELKARO_TEST_DATA) / "pngsuite";
}

// Every picture of the PNG suite converts, and every broken one (names starting with "x")
// fails cleanly or converts what it delivered: no crash, no stray files.
TEST(RealPictures, PngSuiteConvertsOrFailsCleanly) {
    ScratchFolder folder;
    const std::string out = folder.Folder("out");
    int converted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PngSuite())) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        const ResizeResult result = Resize({entry.path().string(), out, 120, 100, 2, 5});
        // Suite files named with a leading "x" are broken; each must either fail with 3 or convert
        // what it delivered, never any other code.
        if (name[0] == 'x') {
            EXPECT_TRUE(result.code == 0 || result.code == 3) << name << " " << result.code;
        } else {
            ASSERT_EQ(result.code, 0) << name;
            // A valid picture must touch at least one side of the 120 × 100 box and stay inside
            // both.
            EXPECT_TRUE(result.outputWidth == 120 || result.outputHeight == 100) << name;
            EXPECT_LE(result.outputWidth, 120) << name;
            EXPECT_LE(result.outputHeight, 100) << name;
        }
        converted += result.code == 0;
    }
    // The floor of 150 shows that the suite was found and that most of its pictures converted, not
    // just a few.
    EXPECT_GT(converted, 150);
    // Even the broken pictures that converted may leave only ".jpg" files, with no temporaries.
    for (const std::string& written : folder.Entries(out)) {
        EXPECT_EQ(std::filesystem::path(written).extension(), ".jpg") << written;
    }
}

TEST(RealPictures, PngNamedAsJpegFails) {
    const std::filesystem::path png = PngSuite() / "basn2c08.png";
    ScratchFolder folder;
    const std::string fake = folder / "in/fake.jpg";
    std::filesystem::create_directories(folder / "in");
    std::filesystem::copy_file(png, fake);
    const std::string out = folder.Folder("out");
    // PNG bytes under a ".jpg" name fail with 3 rather than being read as the PNG they are, and
    // nothing is written.
    EXPECT_EQ(Resize({fake, out, 100, 100, 0, 20}).code, 3);
    EXPECT_TRUE(folder.Entries(out).empty());

    // The real PNG converts, and so does the JPEG made from it.
    const ResizeResult first = Resize({png.string(), out, 100, 100, 0, 20});
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.outputWidth, 100);
    EXPECT_EQ(first.outputHeight, 100);
    const std::string again = folder.Folder("again");
    // The 100 × 100 copy put in a 200 × 100 box is limited by height, so it is enlarged to just
    // 100 × 100 again.
    const ResizeResult second = Resize({first.outputPath, again, 200, 100, 0, 20});
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(second.outputWidth, 100);
    EXPECT_EQ(second.outputHeight, 100);
}

// A real JPEG photo: fitted into the box, within 10 % of the target, its EXIF block kept.
TEST(RealPictures, JpegPhotoLandsNearTheTargetAndKeepsItsExif) {
    ScratchFolder folder;
    const std::string out = folder.Folder("out");
    const ResizeResult result =
        Resize({VELKARO_SAMPLES_DIR "/astronaut.jpg", out, 1000, 800, 4, 60});
    ASSERT_EQ(result.code, 0);
    // 512 × 512 in a 1000 × 800 box is enlarged until its height reaches 800.
    EXPECT_EQ(result.outputWidth, 800);  // 512 × 512 enlarged until it touches the box
    EXPECT_EQ(result.outputHeight, 800);
    // A desiredKB of 60 is aimed at 60,000 bytes, and the result must land within 6,000 of it.
    EXPECT_LT(std::abs(result.outputBytes - 60000), 6000) << result.outputBytes;

    std::ifstream in(result.outputPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), result.outputBytes);
    // An APP1 marker followed by the "Exif" header and the photo's own description text shows the
    // source's EXIF block reached the copy.
    EXPECT_NE(bytes.find(std::string("\xFF\xE1", 2)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("Exif\0\0", 6)), std::string::npos);
    EXPECT_NE(bytes.find("Astronaut Eileen Collins"), std::string::npos);
}

}  // namespace
}  // namespace velkaro
