#include "library/uDLL.h"

#include <algorithm>
#include <cmath>

#include "base/corebudget.h"
#include "base/errors.h"
#include "base/platform.h"
#include "document/radidario.h"
#include "document/radidarproc.h"
#include "document/radidarview.h"
#include "formats/detect.h"
#include "formats/filetypes.h"
#include "formats/ioparams.h"
#include "formats/registry.h"
#include "formats/streams.h"
#include "image/vazadirer.h"
#include "library/ceiling.h"
#include "library/fitstream.h"
#include "library/rowhandoff.h"
#include "library/settingranges.h"

namespace velkaro {

namespace {

constexpr int32_t kSharpenNeighbourhood = 4;
// Each try decodes the source again; the box shrinks by a tenth or more each time.
constexpr int kMostShrinkAttempts = 12;

// Nearest integer to (lo + hi) / 2, halves going to the even neighbour.
int32_t MidpointHalfEven(int32_t lo, int32_t hi) {
    const int32_t sum = lo + hi;
    int32_t mid = sum / 2;
    if (sum % 2 != 0 && mid % 2 != 0) ++mid;
    return mid;
}

// A failed write leaves no truncated file and an older file stays intact.
void WriteFileReplacing(const std::string& target, const uint8_t* data, int64_t size) {
    platform::TFileReplacement file(target);
    file.Write(data, size);
    file.Commit();
}

// Load, fit into `box`, sharpen and search the quality; the encoding searched for stays in
// `stream`. False when there is nothing to write.
bool EncodeInBox(const ResizeRequest& request, TBoxSize box, int64_t targetBytes,
                 TMemoryStream& stream, TBoxSize& encoded, ResizeResult& result) {
    TRadidArView document;
    TRadidArIO& io = document.IO();
    const auto cancelled = [&] {
        result.cancelled = request.cancel && request.cancel->load(std::memory_order_relaxed);
        return result.cancelled;
    };
    // Readers and the encoder report rows through the IO object's progress; a cancel then
    // stops them through its Aborting flag.
    io.OnProgress = [&](void*, int32_t) {
        if (cancelled()) io.Aborting = true;
    };
    // Readers that can hand their rows over while decoding are fitted on the way; the others
    // fill the document and are fitted afterwards. Both give the same pixels.
    TFitRowStream fitting(box.width, box.height, request.enlarge);
    TRowHandOff handOff(fitting);
    io.RowStream = &handOff;
    result.readAs = request.detectFormat ? FormatFoundInContent(request.sourcePath) : ioNone;
    if (result.readAs != ioNone) {
        io.LoadFromFileAs(request.sourcePath, result.readAs);
    } else {
        io.LoadFromFile(request.sourcePath);
    }
    io.RowStream = nullptr;
    handOff.Drain();
    result.sizeRefusal = io.SizeRefusal;
    result.loadFailure = io.LoadFailure;
    if (cancelled()) return false;

    TIOParamsVals& params = io.Params();
    TIEBitmap& bitmap = *document.IEBitmap();
    const int32_t width = params.Width;
    const int32_t height = params.Height;
    TRadidArProc& proc = document.Proc();
    // Nothing here reads an undo snapshot.
    proc.AutoUndo = false;
    // Without a size the fit has no ratio, and without pixels there is nothing to encode.
    if (width <= 0 || height <= 0) return false;
    if (fitting.Started()) {
        bitmap.Assign(fitting.Finish());
    } else {
        if (bitmap.IsEmpty()) return false;
        if (!KeepsItsSize(width, height, box.width, box.height, request.enlarge)) {
            const TFitRequest fit = FitRequestFor(width, height, box.width, box.height);
            proc.Resample(fit.newWidth, fit.newHeight, rfLanczos3);
        }
    }
    if (cancelled()) return false;
    if (result.sharpenFactor > 0) proc.Sharpen(result.sharpenFactor, kSharpenNeighbourhood);
    if (cancelled()) return false;

    params.FileType = ioJPEG;
    const auto encodeAt = [&](int32_t quality) {
        if (cancelled()) return int64_t{0};
        stream.Clear();
        params.JpegQuality = quality;
        io.SaveToStream(stream, ioJPEG);
        return stream.Size();
    };
    const QualitySearchResult search = request.atMost ? SearchQualityAtMost(targetBytes, encodeAt)
                                                      : SearchQuality(targetBytes, encodeAt);
    result.finalQuality = search.finalQuality;
    result.qualitiesTried = search.qualitiesTried;
    encoded = {bitmap.Width(), bitmap.Height()};
    // An encoder that gave up part-way leaves a truncated JPEG: that is no success.
    return !io.Aborting && stream.Size() > 0 && !cancelled();
}

// Steps after the checks: encode, with smaller boxes while a ceiling asks for it, and write.
// Leaves result.code at 3 unless the file was written.
void ConvertChecked(const ResizeRequest& request, ResizeResult& result) {
    const int64_t targetBytes = static_cast<int64_t>(result.desiredKB) * 1000;
    TMemoryStream stream;
    TBoxSize box{result.maxWidth, result.maxHeight};
    TBoxSize encoded;
    for (int attempt = 1;; ++attempt) {
        if (!EncodeInBox(request, box, targetBytes, stream, encoded, result)) return;
        if (!request.atMost || stream.Size() <= targetBytes) break;
        const TBoxSize smaller = ShrunkBox(encoded, stream.Size(), targetBytes);
        if (!request.shrinkToFit || smaller.width == 0 || attempt == kMostShrinkAttempts) {
            result.error =
                OverCeilingText(encoded, stream.Size(), targetBytes, request.shrinkToFit);
            return;
        }
        box = smaller;
    }

    result.outputPath = OutputPathFor(request.saveFolder, request.sourcePath);
    WriteFileReplacing(result.outputPath, stream.Memory(), stream.Size());
    result.outputBytes = stream.Size();
    result.outputWidth = encoded.width;
    result.outputHeight = encoded.height;
    result.code = 0;
}

}  // namespace

int32_t CheckRequestPaths(const std::string& sourcePath, const std::string& saveFolder) {
    const std::string source = platform::ExpandPath(sourcePath);
    if (platform::KindOf(source) != platform::TPathKind::File) return 2;
    const std::string folder = platform::ExpandPath(saveFolder);
    if (platform::KindOf(folder) != platform::TPathKind::Folder) return 5;
    // One folder however it is spelled: compare identities, not names.
    const auto sourceFolder = platform::IdentityOf(platform::ParentFolder(source));
    if (sourceFolder && sourceFolder == platform::IdentityOf(folder)) return 4;
    return 0;
}

std::string OutputPathFor(const std::string& saveFolder, const std::string& sourcePath) {
    const auto nameStart =
        std::find_if(sourcePath.rbegin(), sourcePath.rend(), platform::IsPathSeparator);
    std::string name(nameStart.base(), sourcePath.end());
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    std::string path = saveFolder;
    if (path.empty() || !platform::IsPathSeparator(path.back())) {
        path += platform::FolderSeparator();
    }
    return path + name + ".jpg";
}

QualitySearchResult SearchQuality(int64_t targetBytes,
                                  const std::function<int64_t(int32_t quality)>& encodeAt) {
    QualitySearchResult search;
    int32_t lo = 5;
    int32_t hi = 100;
    int32_t quality = 50;
    for (;;) {
        search.qualitiesTried.push_back(quality);
        const int64_t size = encodeAt(quality);
        // The ratio is kept in single precision, so a size exactly 10 % off stays just outside
        // the closeness rule.
        const float ratio =
            static_cast<float>(static_cast<double>(size) / static_cast<double>(targetBytes));
        if (ratio > 1.0f) {
            hi = quality;
        } else {
            lo = quality;
        }
        const int32_t next = MidpointHalfEven(lo, hi);
        if (next == quality || std::fabs(static_cast<double>(ratio) - 1.0) * 100.0 < 10.0) break;
        quality = next;
    }
    search.finalQuality = quality;
    return search;
}

std::string FileTypeName(int32_t fileType) {
    const std::string extension = FormatExtension(fileType, 0);
    return extension.empty() ? "file type " + std::to_string(fileType) : extension;
}

const char* ResultCodeMeaning(int32_t code) {
    switch (code) {
        case 0:
            return "the JPEG file was written";
        case 2:
            return "the source path names no existing file";
        case 3:
            return "the picture did not load or had no size, or processing, encoding or writing "
                   "failed";
        case 4:
            return "the save folder is the folder that holds the source file";
        case 5:
            return "the save folder names no existing folder";
        default:
            return "unknown result code";
    }
}

ResizeResult Resize(const ResizeRequest& request) noexcept {
    ResizeResult result;
    try {
        result.maxWidth = ClampSetting(TSetting::BoxWidth, request.maxWidth);
        result.maxHeight = ClampSetting(TSetting::BoxHeight, request.maxHeight);
        result.sharpenFactor = ClampSetting(TSetting::Sharpen, request.sharpenFactor);
        result.desiredKB = ClampSetting(TSetting::TargetKB, request.desiredKB);
        const TCoreLease core = TCoreLease::ForCall();
        result.code = CheckRequestPaths(request.sourcePath, request.saveFolder);
        if (result.code != 0) return result;
        result.code = 3;
        ConvertChecked(request, result);
    } catch (const std::exception& error) {
        result.code = 3;
        try {
            result.error = error.what();
        } catch (...) {  // out of memory for the message: the code says enough
        }
    } catch (...) {
        result.code = 3;
    }
    return result;
}

}  // namespace velkaro
