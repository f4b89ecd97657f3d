// Pictures whose name says another format than their content: the conversion finds the format
// from the content when asked to, and keeps to the extension otherwise (as ResizeImage does);
// pictures that cannot load say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/filetypes.h"
#include "library/uDLL.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;
using velkaro::testing::ScratchFolder;

namespace velkaro {
namespace {

struct TNamedPicture {
    const char* name;
    const char* file;  // under the repository
    int32_t fileType;
    // Extension given to the second copy, one that does not match the content.
    const char* wrongExtension;
    bool hasSignature;  // formats without one are known by their extension only
};

std::string RepositoryFile(const std::string& relative) {
    // The test data folder lies two levels below the repository root, so paths such as samples/…
    // and tests/data/… resolve from that root.
    return (fs::path(VELKARO_TEST_DATA).parent_path().parent_path() / relative).string();
}

ResizeResult Convert(const std::string& source, const std::string& output, bool detect) {
    ResizeRequest request;
    request.sourcePath = source;
    request.saveFolder = output;
    // Only the source, folder, box and detection flag are set; the rest of the request keeps its
    // defaults.
    request.maxWidth = request.maxHeight = 100;
    request.detectFormat = detect;
    return Resize(request);
}

class ContentDetection : public ::testing::TestWithParam<TNamedPicture> {};

TEST_P(ContentDetection, WrongExtensionIsReadAsTheContentOnlyWhenAsked) {
    const TNamedPicture& picture = GetParam();
    ScratchFolder scratch;
    const std::string output = scratch.Folder("out");
    const std::string own =
        scratch / (std::string("own.") + fs::path(picture.file).extension().string().substr(1));
    const std::string wrong = scratch / (std::string("wrong.") + picture.wrongExtension);
    fs::copy_file(RepositoryFile(picture.file), own);
    fs::copy_file(RepositoryFile(picture.file), wrong);

    const ResizeResult byName = Convert(own, output, true);
    EXPECT_EQ(byName.code, 0) << DescribeLoadFailure(byName.loadFailure);
    // The correct extension loads directly, so readAs stays ioNone even with detection on; readAs
    // is set only when the content overrides the name.
    EXPECT_EQ(byName.readAs, ioNone);

    const ResizeResult detected = Convert(wrong, output, true);
    // With a signature, detection reads the content as its true type. Without one, the content
    // cannot be recognised, and the reader for the wrong extension fails.
    if (picture.hasSignature) {
        EXPECT_EQ(detected.code, 0) << DescribeLoadFailure(detected.loadFailure);
        EXPECT_EQ(detected.readAs, picture.fileType);
    } else {
        EXPECT_EQ(detected.code, 3);
        EXPECT_EQ(detected.readAs, ioNone);
        EXPECT_NE(detected.loadFailure.kind, TLoadFailureKind::None);
    }

    // With detection off, even a picture that has a signature is sent to the reader named by the
    // wrong extension and fails.
    const ResizeResult exported = Convert(wrong, output, false);
    EXPECT_EQ(exported.code, 3);
    EXPECT_EQ(exported.readAs, ioNone);
    EXPECT_NE(exported.loadFailure.kind, TLoadFailureKind::None);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReadableFormat, ContentDetection,
    ::testing::Values(TNamedPicture{"Jpeg", "samples/rocket.jpg", ioJPEG, "png", true},
                      TNamedPicture{"Png", "samples/coffee.png", ioPNG, "jpg", true},
                      TNamedPicture{"Bmp", "samples/chelsea.bmp", ioBMP, "jpg", true},
                      TNamedPicture{"Gif", "tests/data/gif/still.gif", ioGIF, "jpg", true},
                      TNamedPicture{"Tiff", "tests/data/tiff/grey-lzw.tif", ioTIFF, "jpg", true},
                      TNamedPicture{"Pcx", "tests/data/pcx/rgb24.pcx", ioPCX, "jpg", true},
                      TNamedPicture{"Icon", "tests/data/ico/bmp8.ico", ioICO, "png", true},
                      TNamedPicture{"Anymap", "tests/data/pnm/colour.ppm", ioPXM, "jpg", true},
                      TNamedPicture{"Photoshop", "tests/data/psd/rgb8.psd", ioPSD, "jpg", true},
                      TNamedPicture{"Targa", "tests/data/tga/palette8.tga", ioTGA, "jpg", false},
                      TNamedPicture{"WirelessBitmap", "tests/data/pnm/bits.wbmp", ioWBMP, "jpg",
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a user is told when nothing loads.
TEST(LoadFailureReasons, SayWhatWentWrong) {
    ScratchFolder scratch;
    const std::string output = scratch.Folder("out");
    const std::vector<uint8_t> png = [] {
        std::vector<uint8_t> bytes;
        const std::string source = RepositoryFile("samples/coffee.png");
        std::FILE* file = std::fopen(source.c_str(), "rb");
        // A missing file leaves the vector empty, and the size check below stops the test.
        for (int c; file && (c = std::fgetc(file)) != EOF;)
            bytes.push_back(static_cast<uint8_t>(c));
        if (file) std::fclose(file);
        return bytes;
    }();
    ASSERT_GT(png.size(), 1000u);
    struct TCase {
        const char* name;
        std::vector<uint8_t> bytes;
        TLoadFailureKind kind;
        // An empty string is found in any description, so a case with "" checks only the failure
        // kind.
        const char* words;  // part of the reader's words
    };
    const std::string text = "just some words, no picture\n";
    // Text named .txt is of no known type. The same text named .jpg reaches the JPEG reader and
    // fails as damaged data, and the description names that reader.
    const std::vector<TCase> cases = {
        {"notes.txt", {text.begin(), text.end()}, TLoadFailureKind::UnknownType, ""},
        {"notes.jpg", {text.begin(), text.end()}, TLoadFailureKind::DamagedData, "JPEG"},
        {"empty.png", {}, TLoadFailureKind::DamagedData, ""},
        // Cut inside its header; a file cut later loads with its lower part grey.
        {"cut.png", {png.begin(), png.begin() + 40}, TLoadFailureKind::DamagedData, ""},
    };
    for (const TCase& c : cases) {
        // Each case is written under its own name into the scratch folder and converted with
        // detection on.
        const ResizeResult result = Convert(scratch.Write(c.name, c.bytes), output, true);
        EXPECT_EQ(result.code, 3) << c.name;
        EXPECT_EQ(result.loadFailure.kind, c.kind)
            << c.name << ": " << DescribeLoadFailure(result.loadFailure);
        EXPECT_NE(DescribeLoadFailure(result.loadFailure).find(c.words), std::string::npos)
            << c.name << ": " << DescribeLoadFailure(result.loadFailure);
    }
}

}  // namespace
}  // namespace velkaro
