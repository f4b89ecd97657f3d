// Encoding one picture at many qualities: every file must be byte for byte what the writer
// makes of the same picture, settings and quality, whichever stages were done once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/radidario.h"
#include "document/radidarview.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/jpeg/jpegtrials.h"
#include "image/vazadirer.h"
#include "support/jpegfixtures.h"

namespace velkaro {
namespace {

using testing::MakePatternBitmap;

// Settings given alike to the trials and to the writer. name becomes the suffix of the
// instantiated test's name, so it holds only letters and digits.
struct TSettingsCase {
    const char* name;
    TIOJPEGColorSpace colorSpace;
    TIOJPEGChromaSubsampling subsampling;
    bool progressive;
    bool optimalHuffman;
};

// Copies the case into params and adds a comment segment (0xFE) holding "note". This way every
// encoded file also carries a kept segment, which both encoding paths must place identically.
void Apply(const TSettingsCase& c, TIOParamsVals& params) {
    params.JpegColorSpace = c.colorSpace;
    params.JpegChromaSubsampling = c.subsampling;
    params.JpegProgressive = c.progressive;
    params.JpegOptimalHuffman = c.optimalHuffman;
    const std::vector<uint8_t> note = {'n', 'o', 't', 'e'};
    params.JpegMarkerList.AddMarker(0xFE, note);
}

// Copies the stream's buffer, Size() bytes from Memory(), into a vector so two encodings can be
// compared with ASSERT_EQ.
std::vector<uint8_t> Bytes(TMemoryStream& stream) {
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// One encoded file, together with the abort flag its progress record pointed at while the file was
// made.
struct TEncoded {
    std::vector<uint8_t> bytes;
    bool aborting = false;
};

// Encodes one quality from the stages the trials already hold. The progress record points at
// result.aborting, so the flag tells whether this quality alone was aborted.
TEncoded EncodeTrial(TJpegQualityTrials& trials, int32_t quality) {
    TEncoded result;
    TProgressRec progress;
    progress.Aborting = &result.aborting;
    TMemoryStream stream;
    trials.Encode(quality, stream, progress);
    result.bytes = Bytes(stream);
    return result;
}

// Makes the same file the ordinary way. The quality is written into params first. withMetadata
// chooses SaveJpeg, the path used for loaded photos with metadata, over the bare WriteJpeg.
TEncoded EncodeWithWriter(TIEBitmap& bitmap, TIOParamsVals& params, int32_t quality,
                          bool withMetadata) {
    TEncoded result;
    TProgressRec progress;
    progress.Aborting = &result.aborting;
    TMemoryStream stream;
    params.JpegQuality = quality;
    if (withMetadata) {
        SaveJpeg(stream, bitmap, params, progress);
    } else {
        WriteJpeg(stream, bitmap, params, progress);
    }
    result.bytes = Bytes(stream);
    return result;
}

class JpegTrialsSettings : public ::testing::TestWithParam<TSettingsCase> {};

// Sizes that leave partial blocks and partial MCUs on both edges, and every quality, whose
// tables reach divisors of 8 (quality 100) and of 255 × 8.
TEST_P(JpegTrialsSettings, EveryQualityMatchesTheWriter) {
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{1, 1}, {7, 9}, {17, 33}, {61, 45}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto bitmap = MakePatternBitmap(width, height);
        // Two parameter sets filled the same way. The writer gets its quality written into
        // reference on every call, while params, handed to the trials, keeps only what Apply set.
        TIOParamsVals params, reference;
        Apply(GetParam(), params);
        Apply(GetParam(), reference);
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        // Built once per size, then asked for all 100 qualities below.
        TJpegQualityTrials trials(*bitmap, params, progress);
        // True here means the precomputed stages are in use. This test therefore checks them
        // rather than the path that encodes from the rows.
        ASSERT_TRUE(trials.Transformed());
        // Qualities 1 to 100 inclusive. The ASSERT stops at the first quality that differs and
        // reports which one it was.
        for (int32_t quality = 1; quality <= 100; ++quality) {
            const TEncoded trial = EncodeTrial(trials, quality);
            const TEncoded written = EncodeWithWriter(*bitmap, reference, quality, false);
            ASSERT_FALSE(trial.aborting);
            ASSERT_EQ(trial.bytes, written.bytes) << "quality " << quality;
        }
    }
}

// Grey, Rgb, Cmyk and Ycck still carry jss420. Each case's name gives its test a name such as
// Settings/JpegTrialsSettings.EveryQualityMatchesTheWriter/Grey.
INSTANTIATE_TEST_SUITE_P(
    Settings, JpegTrialsSettings,
    ::testing::Values(TSettingsCase{"YCbCr420", jcYCbCr, jss420, false, false},
                      TSettingsCase{"YCbCr420OptimalHuffman", jcYCbCr, jss420, false, true},
                      TSettingsCase{"YCbCr422", jcYCbCr, jss422, false, false},
                      TSettingsCase{"YCbCr444Progressive", jcYCbCr, jss444, true, false},
                      TSettingsCase{"YCbCr420Progressive", jcYCbCr, jss420, true, false},
                      TSettingsCase{"Grey", jcGrayScale, jss420, false, false},
                      TSettingsCase{"Rgb", jcRGB, jss420, false, true},
                      TSettingsCase{"Cmyk", jcCMYK, jss420, false, false},
                      TSettingsCase{"Ycck", jcYCbCrK, jss420, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Photos as loaded, with their own settings (rocket.jpg is progressive) and metadata: the
// EXIF, IPTC and XMP blocks are rebuilt once for all qualities, as each save rebuilt them.
class JpegTrialsPhotos : public ::testing::TestWithParam<const char*> {};

// The same file is loaded into two documents, so the trials and the writer work from separate
// bitmaps and params loaded the same way.
TEST_P(JpegTrialsPhotos, QualitiesOfASearchMatchSavesOfTheLoadedPhoto) {
    const std::string path = GetParam();
    TRadidArView trialDocument, savedDocument;
    trialDocument.IO().LoadFromFile(path);
    savedDocument.IO().LoadFromFile(path);
    ASSERT_FALSE(trialDocument.IO().Aborting);
    TIEBitmap& bitmap = *trialDocument.IEBitmap();
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    // The trials get the params the load filled in, so the photo's own settings, such as
    // progressive mode, take part.
    TJpegQualityTrials trials(bitmap, trialDocument.IO().Params(), progress);
    ASSERT_TRUE(trials.Transformed());
    // The qualities come out of order (88 before 82, and 1 after 85), so each file must not depend
    // on which quality was encoded before it.
    for (const int32_t quality : {50, 75, 88, 82, 85, 1, 100}) {
        const TEncoded trial = EncodeTrial(trials, quality);
        const TEncoded saved =
            EncodeWithWriter(*savedDocument.IEBitmap(), savedDocument.IO().Params(), quality, true);
        ASSERT_FALSE(trial.aborting);
        ASSERT_EQ(trial.bytes, saved.bytes) << "quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, JpegTrialsPhotos,
                         ::testing::Values(VELKARO_SAMPLES_DIR "/rocket.jpg",
                                           VELKARO_SAMPLES_DIR "/astronaut.jpg",
                                           VELKARO_SAMPLES_DIR "/coffee.png",
                                           VELKARO_TEST_DATA "/camera/fujifilm-dx10.jpg",
                                           VELKARO_TEST_DATA "/camera/Canon_40D.jpg"),
                         [](const auto& info) {
                             // Makes a test name from the part of the path after the last slash,
                             // with every non-alphanumeric character turned into '_'. For example,
                             // rocket.jpg becomes rocket_jpg. Without a slash, rfind gives npos,
                             // and npos + 1 wraps to 0, which keeps the whole string.
                             std::string name = std::string(info.param);
                             name = name.substr(name.rfind('/') + 1);
                             // The cast to unsigned char keeps bytes above 127 from reaching
                             // isalnum as negative values, which it does not accept.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Settings whose stages are not reproduced are encoded from the rows each time.
TEST(JpegTrials, OtherDctMethodsAndSmoothingAreEncodedFromTheRows) {
    // Three settings whose stages the trials do not precompute: two other DCT methods, and
    // jdmISlow with a smoothing factor of 30.
    for (const auto& [method, smoothing] : std::vector<std::pair<TIOJPEGDctMethod, int>>{
             {jdmIFast, 0}, {jdmFloat, 0}, {jdmISlow, 30}}) {
        const auto bitmap = MakePatternBitmap(23, 19);
        TIOParamsVals params, reference;
        params.JpegDctMethod = reference.JpegDctMethod = method;
        params.JpegSmoothingFactor = reference.JpegSmoothingFactor = smoothing;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        TJpegQualityTrials trials(*bitmap, params, progress);
        // Transformed() is false, yet Encode must still give the writer's bytes at quality 60.
        EXPECT_FALSE(trials.Transformed());
        EXPECT_EQ(EncodeTrial(trials, 60).bytes,
                  EncodeWithWriter(*bitmap, reference, 60, false).bytes);
    }
}

// A 64 x 64 picture with default params is precomputed. The encode then runs with a second
// progress record that shares the same flag and sets it once a report reaches 30 percent.
TEST(JpegTrials, AbortFromProgressStopsAQualityWithoutAFile) {
    const auto bitmap = MakePatternBitmap(64, 64);
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TJpegQualityTrials trials(*bitmap, params, progress);
    ASSERT_TRUE(trials.Transformed());
    TProgressRec stopping;
    stopping.Aborting = &aborting;
    stopping.fOnProgress = [&](void*, int32_t percent) {
        if (percent >= 30) aborting = true;
    };
    TMemoryStream stream;
    trials.Encode(70, stream, stopping);
    EXPECT_TRUE(aborting);
    // An aborted quality leaves the stream empty. The writer, by contrast, can leave whole flushed
    // blocks behind when it is stopped.
    EXPECT_EQ(stream.Size(), 0);
}

TEST(JpegTrials, EmptyPictureAbortsEveryQuality) {
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TJpegQualityTrials trials(bitmap, params, progress);
    // Clears the flag after construction, so the test does not depend on what construction left in
    // it. EncodeTrial then checks its own fresh flag.
    aborting = false;
    EXPECT_TRUE(EncodeTrial(trials, 50).aborting);
}

}  // namespace
}  // namespace velkaro
