// What readers tolerate in damaged files reaches the caller in words: files with one damage
// each, loaded through the load frame as the pipeline loads them, and sound files that must
// load without a word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/radidario.h"
#include "document/radidarview.h"
#include "formats/registry.h"
#include "formats/tiff/tiffbuilder.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/jpegfixtures.h"
#include "support/param_names.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

// Both helpers prefix a name with a folder fixed at build time; neither checks that the file
// exists.
std::string Data(const std::string& name) {
    return std::string(VELKARO_TEST_DATA) + "/" + name;
}
std::string Sample(const std::string& name) {
    return std::string(VELKARO_SAMPLES_DIR) + "/" + name;
}

// The first `share` of a file, as an interrupted download leaves it.
TBytes Cut(const std::string& path, double share) {
    // The size is truncated toward zero: a 1001-byte file cut at 0.5 keeps 500 bytes, and a share
    // of 1 keeps the whole file.
    TBytes bytes = testing::FileBytes(path);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * share));
    return bytes;
}

// Returns the offset of the first match at or after from, or npos when there is none; from must
// not exceed the size, or the start iterator goes past the end.
size_t Find(const TBytes& bytes, const TBytes& what, size_t from = 0) {
    const auto at =
        std::search(bytes.begin() + static_cast<long>(from), bytes.end(), what.begin(), what.end());
    return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

// A camera photo whose EXIF thumbnail has lost its start-of-image marker.
TBytes CameraPhotoWithDamagedThumbnail() {
    TBytes bytes = testing::FileBytes(Data("camera/Canon_40D.jpg"));
    // The search starts at offset 2 to step over the photo's own start-of-image marker, so the
    // first FF D8 FF found is the embedded thumbnail's; zeroing its first two bytes removes that
    // marker.
    const size_t thumbnail = Find(bytes, {0xFF, 0xD8, 0xFF}, 2);
    bytes.at(thumbnail) = bytes.at(thumbnail + 1) = 0;
    return bytes;
}

// Half the data of one restart interval gone: the codec meets the next restart marker early.
TBytes JpegWithADamagedRestartInterval() {
    testing::TJpegFixtureSpec spec;
    spec.width = spec.height = 128;
    spec.quality = 95;
    spec.restartRows = 1;
    spec.sample = testing::PatternSample;
    TBytes bytes = testing::EncodeJpegFixture(spec);
    // FF D1 and FF D2 are the restart markers RST1 and RST2, so the damage lands between the
    // second and third markers.
    const size_t second = Find(bytes, {0xFF, 0xD1});
    const size_t third = Find(bytes, {0xFF, 0xD2});
    // The erased range is the back half of the data between the two markers. With RST1 at 1000 and
    // RST2 at 1102 there are 100 data bytes, so the cut starts at 1052 and 50 bytes go. RST2 stays
    // in place for the decoder to meet early.
    const auto from = static_cast<long>(second + 2 + (third - second - 2) / 2);
    bytes.erase(bytes.begin() + from, bytes.begin() + static_cast<long>(third));
    return bytes;
}

// The sample PNG with a text chunk whose checksum is wrong, after its header.
TBytes PngWithADamagedTextChunk() {
    TBytes bytes = testing::FileBytes(Sample("coffee.png"));
    // The length is given because the text holds a NUL between keyword and value; without it the
    // string would stop after "Comment". 7 + 1 + 7 = 15 bytes.
    const std::string text("Comment\0damaged", 15);
    // A PNG chunk is a big-endian 4-byte length, the type, the data and a CRC; the CRC bytes 1 2 3
    // 4 appended below do not match the chunk.
    TBytes chunk = {0, 0, 0, static_cast<uint8_t>(text.size()), 't', 'E', 'X', 't'};
    chunk.insert(chunk.end(), text.begin(), text.end());
    chunk.insert(chunk.end(), {1, 2, 3, 4});
    // Offset 33 is the 8-byte signature plus IHDR's 4 + 4 + 13 + 4 = 25 bytes.
    bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    return bytes;
}

// A 16 × 16 grey page in four strips, the last two beyond the file's end.
TBytes TiffWhoseLastStripsAreCutOff() {
    // Each strip holds 64 bytes, that is 4 rows of 16 one-byte pixels, so the first strip plus
    // three more cover all 16 rows.
    testing::TTiffPage page = testing::TTiffPage::Picture(16, 16, 1, 8, 1, 1, TBytes(64, 200));
    for (int i = 0; i < 3; ++i) page.strips.emplace_back(64, 200);
    // Tags 278 (RowsPerStrip) and 273 (StripOffsets) place the first two strips at 8 and 72 and
    // the last two at 60000 and 60064, far past the file's end. Exactly the lower half is lost,
    // which is why its expected words say 50 % with no pattern.
    page.Long(278, {4}).Long(273, {8, 72, 60000, 60064});
    testing::TTiffBuilder builder;
    builder.pages.push_back(page);
    return builder.Build();
}

// Two samples per pixel called RGB: a layout no conversion exists for.
TBytes TiffOfAnUndecodedLayout() {
    testing::TTiffBuilder builder;
    // 16 pixels × 2 samples × 1 byte give the 32 bytes of data.
    builder.pages.push_back(testing::TTiffPage::Picture(4, 4, 2, 8, 1, 2, TBytes(32, 90)));
    return builder.Build();
}

// Each entry must leave exactly one kept warning. Its words must match that warning's whole text,
// which is why literal parentheses are escaped.
struct TDamagedFile {
    std::string name;  // its extension chooses the reader
    std::function<TBytes()> bytes;
    std::string words;  // an extended regular expression for the one warning
};

// gtest prints the parameter by its file name rather than as raw bytes of the struct.
void PrintTo(const TDamagedFile& file, std::ostream* out) {
    *out << file.name;
}

const TDamagedFile kDamagedFiles[] = {
    {"cut_baseline.jpg", [] { return Cut(Sample("astronaut.jpg"), 0.5); },
     "the file ends early; the lower [0-9]+ % of the picture is grey"},
    {"cut_progressive.jpg", [] { return Cut(Sample("rocket.jpg"), 0.5); },
     "the file ends early; the lower [0-9]+ % of the picture is blurred"},
    {"restart_interval.jpg", JpegWithADamagedRestartInterval,
     "some picture data are damaged; a band of the picture is grey"},
    {"thumbnail.jpg", CameraPhotoWithDamagedThumbnail,
     "a damaged part of the file was left out \\(the EXIF thumbnail\\)"},
    {"cut.png", [] { return Cut(Sample("coffee.png"), 0.6); },
     "the file ends early; the lower [0-9]+ % of the picture is black"},
    {"cut_interlaced.png", [] { return Cut(Data("pngsuite/basi2c08.png"), 0.7); },
     "the picture could not be read whole \\(the picture data are damaged: the file ends "
     "early\\); what is missing is blank"},
    {"idat_checksum.png", [] { return testing::FileBytes(Data("pngsuite/xcsn0g01.png")); },
     "the picture could not be read whole \\(the picture data are damaged: IDAT: CRC "
     "error\\); what is missing is blank"},
    {"text_checksum.png", PngWithADamagedTextChunk,
     "a damaged part of the file was left out \\(a text chunk\\)"},
    {"cut.bmp", [] { return Cut(Sample("chelsea.bmp"), 0.6); },
     "the file ends early; the upper [0-9]+ % of the picture is black"},
    {"cut.gif", [] { return Cut(Data("gif/noise.gif"), 0.6); },
     "the file ends early; part of the picture may be missing"},
    {"cut_strips.tif", TiffWhoseLastStripsAreCutOff,
     "the file ends early; the lower 50 % of the picture is black"},
    {"undecoded.tif", TiffOfAnUndecodedLayout,
     "the picture could not be read whole \\(this kind of TIFF page is not decoded\\); what is "
     "missing is blank"},
    {"cut.pcx", [] { return Cut(Data("pcx/rgb24.pcx"), 0.6); },
     "the file ends early; the lower [0-9]+ % of the picture is black"},
    {"cut_table.pcx", [] { return Cut(Data("pcx/grey8.pcx"), 0.6); },
     "some picture data are damaged; the colour table at its end is missing, so the colours "
     "are wrong"},
    {"cut.tga", [] { return Cut(Data("tga/rgb24.tga"), 0.6); },
     "the file ends early; the upper [0-9]+ % of the picture is black"},
    {"cut.ppm", [] { return Cut(Data("pnm/colour.ppm"), 0.6); },
     "the file ends early; the lower [0-9]+ % of the picture is black"},
    {"cut.ico", [] { return Cut(Data("ico/bmp8.ico"), 0.6); },
     "the file ends early; the upper [0-9]+ % of the picture is black"},
    {"cut_grey.psd", [] { return Cut(Data("psd/grey8.psd"), 0.6); },
     "the file ends early; the lower [0-9]+ % of the picture is black"},
    {"cut_rgb.psd", [] { return Cut(Data("psd/rgb8.psd"), 0.6); },
     "the file ends early; the picture's colours are wrong or missing"},
};

// Rows from the top (or the bottom) whose every pixel is within 3 of `fill`.
int32_t FilledRows(TIEBitmap& bitmap, bool fromBottom, uint8_t fill) {
    // Counting stops at the first row with any byte more than 3 from fill. rows grows only after a
    // row passes, so a picture filled throughout returns its height. Reading 3 bytes per pixel
    // needs a 24-bit bitmap, which the caller sets first.
    int32_t rows = 0;
    for (int32_t i = 0; i < bitmap.Height(); ++i, ++rows) {
        const uint8_t* row = bitmap.ScanRow(fromBottom ? bitmap.Height() - 1 - i : i);
        const bool filled = std::all_of(row, row + 3 * bitmap.Width(),
                                        [&](uint8_t v) { return std::abs(v - fill) <= 3; });
        if (!filled) break;
    }
    return rows;
}

class DamagedFile : public ::testing::TestWithParam<TDamagedFile> {};

TEST_P(DamagedFile, LoadsWithTheWordsForWhatItLacks) {
    const TDamagedFile& file = GetParam();
    testing::ScratchFolder folder;
    const std::string path = folder.Write(file.name, file.bytes());
    TRadidArView document;
    TRadidArIO& io = document.IO();
    io.LoadFromFile(path);
    // A positive width shows the damaged file still loaded, which the warning checks depend on.
    ASSERT_GT(io.Params().Width, 0) << DescribeLoadFailure(io.LoadFailure);
    ASSERT_EQ(io.LoadWarnings.kept.size(), 1u);
    const std::string words = DescribeLoadWarning(io.LoadWarnings.kept[0]);
    EXPECT_THAT(words, ::testing::MatchesRegex(file.words));

    // A share of rows said to be black or grey is that share of the picture, give or take the
    // rows a JPEG decodes together.
    const bool lower = words.find("the lower ") != std::string::npos;
    // Only warnings that give a share of upper or lower rows and call it black or grey are
    // measured. Blurred, blank and wrong-colour cases stop here.
    const bool upper = words.find("the upper ") != std::string::npos;
    const bool grey = words.ends_with(" grey");
    if (!(lower || upper) || !(grey || words.ends_with(" black"))) return;
    // Both phrases are 10 characters long, so the number starts right after them; stoi stops at
    // the following space.
    const int said = std::stoi(words.substr(words.find(lower ? "the lower " : "the upper ") + 10));
    TIEBitmap& bitmap = *io.IEBitmap();
    ASSERT_TRUE(bitmap.SetPixelFormat(ie24RGB));
    // Grey is checked against 128 and black against 0, counting from the bottom when the warning
    // says lower.
    const int32_t filled = FilledRows(bitmap, lower, grey ? 128 : 0);
    const double measured = 100.0 * filled / bitmap.Height();
    // Only the JPEG entries say grey, so they get 16 rows of slack plus one point, and black gets
    // one row plus one point. For a 512-row picture, grey allows 100 × 16 / 512 + 1 = 4.125
    // points.
    const double slack = 100.0 * (grey ? 16 : 1) / bitmap.Height() + 1;
    EXPECT_NEAR(measured, said, slack) << words;
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedFile, ::testing::ValuesIn(kDamagedFiles),
                         testing::PrintedName());

TEST(LoadWarnings, SoundFilesLoadWithoutAWord) {
    std::vector<std::string> files;
    // Every regular file under both folders is tried, however deep.
    for (const char* folder : {VELKARO_TEST_DATA, VELKARO_SAMPLES_DIR})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
    int loaded = 0;
    for (const std::string& path : files) {
        // PngSuite's deliberately corrupt files start with "x".
        if (fs::path(path).filename().string().front() == 'x') continue;
        // Files whose extension no format claims are skipped, as are the corrupt PngSuite files;
        // each remaining file must leave the warning list empty.
        if (!FindFormatByExtension(FileExtensionOf(path))) continue;
        TRadidArView document;
        TRadidArIO& io = document.IO();
        io.LoadFromFile(path);
        if (io.Params().Width > 0) ++loaded;
        EXPECT_TRUE(io.LoadWarnings.Empty())
            << path << ": " << DescribeLoadWarning(io.LoadWarnings.kept.front());
    }
    // More than 200 loaded files shows that the walk found the pictures; an empty or wrong folder
    // would otherwise pass with no checks.
    EXPECT_GT(loaded, 200);
}

TEST(LoadWarnings, AFileWithThousandsOfDamagedChunksKeepsAFewWarnings) {
    TBytes bytes = testing::FileBytes(Sample("coffee.png"));
    TBytes chunks;
    // Keys cycle through 40 names, so many warnings repeat; even i gives zTXt, odd i tEXt. A text
    // such as "Key7", NUL, "x" is 6 bytes, so its length fits the single low byte.
    for (int i = 0; i < 5000; ++i) {
        const std::string key = "Key" + std::to_string(i % 40);
        const std::string text = key + std::string(1, '\0') + "x";
        const char* kind = i % 2 ? "tEXt" : "zTXt";
        chunks.insert(chunks.end(), {0, 0, 0, static_cast<uint8_t>(text.size())});
        chunks.insert(chunks.end(), kind, kind + 4);
        chunks.insert(chunks.end(), text.begin(), text.end());
        chunks.insert(chunks.end(), {0, 0, 0, 0});  // never the right checksum
    }
    // All 5000 chunks go in after the signature and IHDR, as in the single-chunk case.
    bytes.insert(bytes.begin() + 33, chunks.begin(), chunks.end());
    testing::ScratchFolder folder;
    TRadidArView document;
    TRadidArIO& io = document.IO();
    io.LoadFromFile(folder.Write("chunks.png", bytes));
    ASSERT_GT(io.Params().Width, 0);
    // Kept warnings are capped at kMostKept. Every damaged chunk is still counted, either in a
    // kept warning's count or in notKept, so together they give 5000.
    EXPECT_LE(io.LoadWarnings.kept.size(), TLoadWarnings::kMostKept);
    int64_t said = io.LoadWarnings.notKept;
    for (const TLoadWarning& warning : io.LoadWarnings.kept) said += warning.count;
    EXPECT_EQ(said, 5000);
}

}  // namespace
}  // namespace velkaro
