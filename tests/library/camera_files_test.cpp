// Photos as cameras wrote them, converted through the exported entry: the copy keeps the
// camera's metadata and thumbnail as an independent reader (exiftool, libjpeg) sees them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/jpegfixtures.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;
using velkaro::testing::DecodeJpegFixture;
using velkaro::testing::ScratchFolder;

namespace {

using ResizeImageFunction = int32_t (*)(const char*, const char*, int32_t, int32_t, int32_t,
                                        int32_t);

// The fields compared between source and copy, one exiftool tag each, as exiftool shows them
// to a user (the copy's rationals are rebuilt with a denominator of 10^6, so 1/178.3 s shows
// as 1/178 in both although its digits differ). A GPS directory without a version gets the
// standard's 2.2.0.0 in the copy, so the version is left out.
constexpr const char* kKeptTags =
    "-EXIF:Make -EXIF:Model -EXIF:DateTimeOriginal -EXIF:ExposureTime -EXIF:FNumber -EXIF:ISO "
    "-EXIF:Orientation -GPS:all --GPS:GPSVersionID -Comment -IPTC:all";

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Standard output of a shell command, as bytes.
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    std::array<char, 4096> chunk{};
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
        out.append(chunk.data(), got);
    return out;
}

std::string Exiftool(const std::string& arguments, const std::string& file) {
    return Output("exiftool " + arguments + " " + Quoted(file) + " 2>/dev/null");
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

struct TSize {
    int width = 0;
    int height = 0;
    bool operator==(const TSize&) const = default;
};

// The IFD1 thumbnail's size: decoded by libjpeg when it is a JPEG stream, from its size tags
// when it is stored uncompressed; none when the file has no thumbnail.
std::optional<TSize> ThumbnailSize(const std::string& file) {
    const std::string jpeg = Exiftool("-b -ThumbnailImage", file);
    if (!jpeg.empty()) {
        const auto decoded = DecodeJpegFixture(Bytes(jpeg));
        return TSize{decoded.width, decoded.height};
    }
    const std::string tags = Exiftool("-s3 -n -IFD1:ImageWidth -IFD1:ImageHeight", file);
    TSize size;
    if (std::sscanf(tags.c_str(), "%d %d", &size.width, &size.height) == 2) return size;
    return std::nullopt;
}

// APP1 segments of a JPEG file that hold an EXIF block, in file order.
std::vector<std::vector<uint8_t>> ExifSegments(const std::vector<uint8_t>& jpeg) {
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& segment : velkaro::testing::ListJpegSegments(jpeg)) {
        static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        if (segment.marker == 0xE1 && segment.data.size() >= 8 &&
            std::equal(std::begin(kExif), std::end(kExif), segment.data.begin())) {
            blocks.push_back(segment.data);
        }
    }
    return blocks;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::vector<uint8_t> bytes;
    if (!file) return bytes;
    std::array<uint8_t, 65536> chunk{};
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    return bytes;
}

std::vector<std::string> CameraFileNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(VELKARO_TEST_DATA) / "camera")) {
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class CameraFiles : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        library_ = dlopen(VELKARO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        resize_ = reinterpret_cast<ResizeImageFunction>(dlsym(library_, "ResizeImage"));
        ASSERT_NE(resize_, nullptr);
    }
    static void TearDownTestSuite() {
        if (library_) dlclose(library_);
    }

    static inline void* library_ = nullptr;
    static inline ResizeImageFunction resize_ = nullptr;
};

TEST_P(CameraFiles, CopyKeepsTheCamerasMetadataAndThumbnail) {
    ASSERT_EQ(Output("exiftool -ver").empty(), false) << "exiftool is missing";
    const std::string source = (fs::path(VELKARO_TEST_DATA) / "camera" / GetParam()).string();
    ScratchFolder out;
    ASSERT_EQ(resize_(source.c_str(), out.Path().c_str(), 500, 500, 4, 50), 0);
    const std::string copy = out / GetParam();

    // One EXIF block, rebuilt little-endian, when the source has one; none otherwise.
    const std::vector<std::vector<uint8_t>> exif = ExifSegments(ReadFile(copy));
    ASSERT_EQ(exif.size(), ExifSegments(ReadFile(source)).empty() ? 0u : 1u);
    if (!exif.empty()) {
        EXPECT_EQ(exif[0][6], 'I');
        EXPECT_EQ(exif[0][7], 'I');
    }

    EXPECT_EQ(Exiftool("-s -f " + std::string(kKeptTags), copy),
              Exiftool("-s -f " + std::string(kKeptTags), source));
    // XMP and ICC profiles go over unchanged.
    EXPECT_EQ(Exiftool("-b -XMP", copy), Exiftool("-b -XMP", source));
    EXPECT_EQ(Exiftool("-b -ICC_Profile", copy), Exiftool("-b -ICC_Profile", source));

    const std::optional<TSize> sourceThumbnail = ThumbnailSize(source);
    if (sourceThumbnail) {
        const std::optional<TSize> copyThumbnail = ThumbnailSize(copy);
        ASSERT_TRUE(copyThumbnail.has_value()) << "the copy lost its thumbnail";
        EXPECT_EQ(copyThumbnail->width, sourceThumbnail->width);
        EXPECT_EQ(copyThumbnail->height, sourceThumbnail->height);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, CameraFiles, ::testing::ValuesIn(CameraFileNames()), [](const auto& info) {
        std::string name = fs::path(info.param).stem().string();
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

}  // namespace
