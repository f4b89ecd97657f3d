// The codec error texts and the error exit's handling of "too few scanlines".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/errors.h"
#include "formats/jpeg/jpegcodec.h"

#include <jerror.h>

namespace velkaro {
namespace {

TEST(JpegCodecErrors, TextsCarryTheCodecValues) {
    const struct {
        int code;
        int values[2];
        const char* text;
    } cases[] = {
        {JERR_BAD_LENGTH, {0, 0}, "Bogus marker length"},
        {JERR_IMAGE_TOO_BIG, {65500, 0}, "Maximum supported image dimension is 65500 pixels"},
        {JERR_BAD_LIB_VERSION,
         {62, 80},
         "Wrong JPEG library version: library is 62, caller expects 80"},
        {JERR_DAC_VALUE, {31, 0}, "Bogus DAC value 0x1f"},
        {JERR_FILE_WRITE, {0, 0}, "Output file write error --- out of disk space?"},
        {JERR_TOO_LITTLE_DATA, {0, 0}, "Application transferred too few scanlines"},
        {72, {0, 0}, "Write to XMS failed"},
        {73, {0, 0}, "Corrupted"},
        {-1, {0, 0}, "Corrupted"},
    };
    // Each case fills only the code and the two integer parameters; the expected text has the
    // values formatted in, such as 31 shown as 0x1f, and codes 73 and -1 fall back to "Corrupted".
    for (const auto& c : cases) {
        jpeg_error_mgr errors{};
        errors.msg_code = c.code;
        errors.msg_parm.i[0] = c.values[0];
        errors.msg_parm.i[1] = c.values[1];
        EXPECT_EQ(JpegErrorText(errors), c.text) << c.code;
    }
    jpeg_error_mgr tempFile{};
    tempFile.msg_code = JERR_TFILE_CREATE;
    // JERR_TFILE_CREATE takes its parameter as a string, so the string member of the msg_parm
    // union is filled instead of the integers.
    std::strcpy(tempFile.msg_parm.s, "/tmp/x");
    EXPECT_EQ(JpegErrorText(tempFile), "Failed to create temporary file /tmp/x");
}

TEST(JpegCodecErrors, TooFewScanlinesOnlySetsTheAbortFlag) {
    bool aborting = false;
    TJpegErrorMgr errors;
    jpeg_compress_struct cinfo{};
    cinfo.err = InitJpegErrors(errors, &aborting);
    cinfo.err->msg_code = JERR_TOO_LITTLE_DATA;
    // JERR_TOO_LITTLE_DATA raises the abort flag but returns from error_exit, so JpegCall sees no
    // exception.
    EXPECT_NO_THROW(
        JpegCall(errors, [&] { cinfo.err->error_exit(reinterpret_cast<j_common_ptr>(&cinfo)); }));
    EXPECT_TRUE(aborting);

    // The flag is cleared first, so the next check proves that the throwing path raises it too.
    aborting = false;
    cinfo.err->msg_code = JERR_BAD_LENGTH;
    EXPECT_THROW(
        JpegCall(errors, [&] { cinfo.err->error_exit(reinterpret_cast<j_common_ptr>(&cinfo)); }),
        EIEJpegException);
    EXPECT_TRUE(aborting);
}

}  // namespace
}  // namespace velkaro
