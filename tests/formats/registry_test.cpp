/*
 * Tests the shared, process-wide format registry: the order and contents of the built-in entries,
 * look-ups by file type and by extension, listing extensions by index, adding and removing entries
 * at run time, and look-ups that run while another thread changes the registry. The built-in
 * entries must stay at indices 0 to 24. Tests that add entries compare counts with the count taken
 * beforehand and remove what they added, so other entries in the registry do not affect them.
 */
#include "formats/registry.h"
#include "formats/formattable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "formats/filetypes.h"
#include "support/param_names.h"

namespace velkaro {
namespace {

TEST(FormatRegistry, BuiltInEntriesInOrder) {
    // Expected order of the first 25 registry entries: entry i from RegisteredFormat must carry
    // expected[i]; entries added at run time come after, hence ASSERT_GE rather than equality.
    const std::vector<int32_t> expected = {ioTIFF, ioGIF, ioJPEG,  ioPCX, ioBMP, ioBMPRAW, ioICO,
                                           ioCUR,  ioPNG, ioDICOM, ioWMF, ioEMF, ioTGA,    ioPXM,
                                           ioWBMP, ioJP2, ioJ2K,   ioPS,  ioPDF, ioDCX,    ioRAW,
                                           ioPSD,  ioIEV, ioLYR,   ioALL};
    ASSERT_GE(RegisteredFormatCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        // RegisteredFormat looks up by position in the list, while FindFormatRow looks up the
        // static row by file type; the Probe flag must agree with that row.
        const TIEFileFormatInfo info = RegisteredFormat(static_cast<int32_t>(i));
        EXPECT_EQ(info.FileType, expected[i]) << "entry " << i;
        EXPECT_TRUE(info.BuiltIn);
        // Formats without a signature (Targa, wireless bitmaps) have no probe.
        EXPECT_EQ(static_cast<bool>(info.Probe), FindFormatRow(info.FileType)->probe != nullptr);
    }
    // Dereferenced without a check because JPEG is in the expected list above.
    const TIEFileFormatInfo jpeg = *FindFormatByType(ioJPEG);
    EXPECT_EQ(jpeg.Description, "JPEG Bitmap");
    EXPECT_EQ(jpeg.Extensions, "JPG;JPEG;JPE;JIF");
    EXPECT_EQ(jpeg.PreviewPages, 4);
    EXPECT_EQ(FindFormatByType(ioTGA)->Extensions, "TGA;TARGA;VDA;ICB;VST;PIX");
    // Write-only and read-only formats never gain the missing routine.
    EXPECT_FALSE(FindFormatByType(ioPS)->Reader);
    EXPECT_FALSE(FindFormatByType(ioPDF)->Reader);
    EXPECT_FALSE(FindFormatByType(ioCUR)->Writer);
    EXPECT_FALSE(FindFormatByType(ioRAW)->Writer);
    // A reader is announced only when a loader is linked in.
    for (int32_t i = 0; i < 25; ++i) {
        // The bound of 25 is expected.size(): every built-in entry announces a Reader exactly when
        // its row exists and has a read routine.
        const TIEFileFormatInfo info = RegisteredFormat(i);
        EXPECT_EQ(static_cast<bool>(info.Reader), FindFormatRow(info.FileType) != nullptr &&
                                                      FindFormatRow(info.FileType)->read != nullptr)
            << info.Description;
    }
    // A file type with no entry yields an empty optional, not an error.
    EXPECT_FALSE(FindFormatByType(ioAVI).has_value());
    EXPECT_FALSE(FindFormatByType(22).has_value());
}

struct ExtensionCase {
    const char* extension;
    int32_t fileType;  // ioNone: no entry
};

// Lets gtest print the extension in failure messages and test names instead of raw struct bytes.
void PrintTo(const ExtensionCase& c, std::ostream* out) {
    *out << c.extension;
}

class FindByExtension : public ::testing::TestWithParam<ExtensionCase> {};

// Letter case does not matter and one leading dot may be given or left out: "Jpe" and ".JIF" both
// find JPEG, while "..jpg", "." and "" find nothing.
TEST_P(FindByExtension, FirstMatchingEntry) {
    const auto found = FindFormatByExtension(GetParam().extension);
    if (GetParam().fileType == ioNone) {
        EXPECT_FALSE(found.has_value());
    } else {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->FileType, GetParam().fileType);
    }
}

// "fax" resolves to TIFF and "pix" to Targa, as listed in those entries' extension strings.
INSTANTIATE_TEST_SUITE_P(
    Registry, FindByExtension,
    ::testing::Values(
        ExtensionCase{"JPG", ioJPEG}, ExtensionCase{".jpeg", ioJPEG}, ExtensionCase{"Jpe", ioJPEG},
        ExtensionCase{".JIF", ioJPEG}, ExtensionCase{"tiff", ioTIFF}, ExtensionCase{"fax", ioTIFF},
        ExtensionCase{"pix", ioTGA}, ExtensionCase{"raw", ioRAW}, ExtensionCase{"DICOM", ioDICOM},
        ExtensionCase{"pdf", ioPDF}, ExtensionCase{"", ioNone}, ExtensionCase{".", ioNone},
        ExtensionCase{"..jpg", ioNone}, ExtensionCase{"txt", ioNone}, ExtensionCase{"avi", ioNone}),
    testing::PrintedName());

// Only the file name has an extension: a "." in a folder name does not count, whichever
// separator the system writes between them.
TEST(FormatRegistry, ExtensionOfAFileName) {
    const std::string separator(1, platform::FolderSeparator());
    // The result is lower-cased with its dot, and only the last dot counts: "a.b.tif" gives
    // ".tif".
    EXPECT_EQ(FileExtensionOf("photo.JPG"), ".jpg");
    EXPECT_EQ(FileExtensionOf("a.b.tif"), ".tif");
    EXPECT_EQ(FileExtensionOf("scan"), "");
    EXPECT_EQ(FileExtensionOf("album.2024/scan"), "");
    EXPECT_EQ(FileExtensionOf("album.2024" + separator + "scan"), "");
    EXPECT_EQ(FileExtensionOf("album.2024" + separator + "scan.PNG"), ".png");
}

TEST(FormatRegistry, ExtensionsByIndex) {
    // Indices run over the semicolon list "JPG;JPEG;JPE;JIF": 0 gives JPG, 3 gives JIF, and 4 or
    // -1 fall outside and give the empty string.
    EXPECT_EQ(FormatExtensionCount(ioJPEG), 4);
    EXPECT_EQ(FormatExtension(ioJPEG, 0), "JPG");
    EXPECT_EQ(FormatExtension(ioJPEG, 3), "JIF");
    EXPECT_EQ(FormatExtension(ioJPEG, 4), "");
    EXPECT_EQ(FormatExtension(ioJPEG, -1), "");
    // An entry with an empty list, or a file type with no entry, counts zero extensions.
    EXPECT_EQ(FormatExtensionCount(ioRAW), 13);
    EXPECT_EQ(FormatExtensionCount(ioBMPRAW), 0);
    EXPECT_EQ(FormatExtension(ioBMPRAW, 0), "");
    EXPECT_EQ(FormatExtensionCount(22), 0);
}

// Counts are checked against the count taken at the start, so entries that other tests leave
// behind do not matter.
TEST(FormatRegistry, RegisterAndUnregister) {
    constexpr int32_t kCode = 9001;
    const int32_t before = RegisteredFormatCount();
    TIEFileFormatInfo entry;
    entry.FileType = kCode;
    entry.Description = "Test format";
    entry.Extensions = "ZZQ;;ZZR";  // the empty element ends the list
    RegisterFormat(entry);
    RegisterFormat(entry);  // a second entry of the same code stays behind the first
    // Registering never replaces an entry: the same code twice adds two entries.
    EXPECT_EQ(RegisteredFormatCount(), before + 2);
    EXPECT_EQ(FindFormatByExtension(".zzq")->FileType, kCode);
    // "ZZR" comes after the empty element, so it is not registered and the count is 1.
    EXPECT_FALSE(FindFormatByExtension("zzr").has_value());
    EXPECT_EQ(FormatExtensionCount(kCode), 1);

    // Each call removes one entry with the code: the first leaves one (before + 1), the second
    // removes the last, and the third finds nothing.
    UnregisterFormat(kCode);
    EXPECT_EQ(RegisteredFormatCount(), before + 1);
    UnregisterFormat(kCode);
    EXPECT_FALSE(FindFormatByType(kCode).has_value());
    UnregisterFormat(kCode);  // nothing left: no effect
    EXPECT_EQ(RegisteredFormatCount(), before);
}

// Look-ups from several threads while another thread registers and unregisters.
TEST(FormatRegistry, ConcurrentReadersAndWriter) {
    // Three readers each make 2000 look-ups; a miss is a look-up that saw JPEG missing or TIFF
    // without its six extensions.
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (!FindFormatByExtension("jpg") || FormatExtensionCount(ioTIFF) != 6) ++misses;
            }
        });
    }
    // The writer cycles codes 9100 to 9106 with extension QQA and removes each entry right after
    // adding it.
    threads.emplace_back([] {
        for (int i = 0; i < 200; ++i) {
            TIEFileFormatInfo entry;
            entry.FileType = 9100 + i % 7;
            entry.Extensions = "QQA";
            RegisterFormat(entry);
            UnregisterFormat(entry.FileType);
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(misses, 0);
    // Once the writer is done, every entry it added has been removed.
    EXPECT_FALSE(FindFormatByExtension("qqa").has_value());
}

}  // namespace
}  // namespace velkaro
