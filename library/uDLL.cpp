#include "library/uDLL.h"

#include <algorithm>
#include <cmath>

#include "base/corebudget.h"
#include "base/errors.h"
#include "base/platform.h"
#include "document/radidario.h"
#include "document/radidarproc.h"
#include "document/radidarview.h"
#include "formats/filetypes.h"
#include "formats/ioparams.h"
#include "formats/streams.h"
#include "image/vazadirer.h"
#include "library/fitstream.h"
#include "library/rowhandoff.h"

namespace velkaro {

namespace {

constexpr int32_t kSharpenNeighbourhood = 4;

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

// Steps after the checks: load, fit, sharpen, search the quality, write. Leaves result.code
// at 3 unless the file was written.
void ConvertChecked(const ResizeRequest& request, ResizeResult& result) {
    TRadidArView document;
    TMemoryStream stream;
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
    TFitRowStream fitting(result.maxWidth, result.maxHeight);
    TRowHandOff handOff(fitting);
    io.RowStream = &handOff;
    io.LoadFromFile(request.sourcePath);
    io.RowStream = nullptr;
    handOff.Drain();
    result.sizeRefusal = io.SizeRefusal;
    if (cancelled()) return;

    TIOParamsVals& params = io.Params();
    TIEBitmap& bitmap = *document.IEBitmap();
    const int32_t width = params.Width;
    const int32_t height = params.Height;
    TRadidArProc& proc = document.Proc();
    // Nothing here reads an undo snapshot.
    proc.AutoUndo = false;
    // Without a size the fit has no ratio, and without pixels there is nothing to encode.
    if (width <= 0 || height <= 0) return;
    if (fitting.Started()) {
        bitmap.Assign(fitting.Finish());
    } else {
        if (bitmap.IsEmpty()) return;
        const TFitRequest fit = FitRequestFor(width, height, result.maxWidth, result.maxHeight);
        proc.Resample(fit.newWidth, fit.newHeight, rfLanczos3);
    }
    if (cancelled()) return;
    if (result.sharpenFactor > 0) proc.Sharpen(result.sharpenFactor, kSharpenNeighbourhood);
    if (cancelled()) return;

    params.FileType = ioJPEG;
    const int64_t targetBytes = static_cast<int64_t>(result.desiredKB) * 1000;
    const QualitySearchResult search = SearchQuality(targetBytes, [&](int32_t quality) {
        if (cancelled()) return int64_t{0};
        stream.Clear();
        params.JpegQuality = quality;
        io.SaveToStream(stream, ioJPEG);
        return stream.Size();
    });
    result.finalQuality = search.finalQuality;
    result.qualitiesTried = search.qualitiesTried;
    // An encoder that gave up part-way leaves a truncated JPEG: that is no success.
    if (io.Aborting || stream.Size() == 0 || cancelled()) return;

    result.outputPath = OutputPathFor(request.saveFolder, request.sourcePath);
    WriteFileReplacing(result.outputPath, stream.Memory(), stream.Size());
    result.outputBytes = stream.Size();
    result.outputWidth = bitmap.Width();
    result.outputHeight = bitmap.Height();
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
        result.maxWidth = std::clamp(request.maxWidth, 100, 2000);
        result.maxHeight = std::clamp(request.maxHeight, 100, 2000);
        result.sharpenFactor = std::clamp(request.sharpenFactor, 0, 20);
        result.desiredKB = std::clamp(request.desiredKB, 5, 500);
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
