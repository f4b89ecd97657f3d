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
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/registry.h"
#include "formats/streams.h"
#include "image/vazadirer.h"
#include "library/ceiling.h"
#include "library/fastroad.h"
#include "library/fitstream.h"
#include "library/qualitysearch.h"
#include "library/rowhandoff.h"
#include "library/settingranges.h"

namespace velkaro {

namespace {

constexpr int32_t kSharpenNeighbourhood = 4;
// Each try decodes the source again; the box shrinks by a tenth or more each time.
constexpr int kMostShrinkAttempts = 12;

// A failed write leaves no truncated file and an older file stays intact.
void WriteFileReplacing(const std::string& target, const uint8_t* data, int64_t size) {
    platform::TFileReplacement file(target);
    file.Write(data, size);
    file.Commit();
}

// Pictures whose rows stay put in memory as B,G,R can be encoded from two threads at once.
bool SearchesFromRows(TIEBitmap& bitmap) {
    return bitmap.PixelFormat() == ie24RGB && bitmap.Location() == ieMemoryBuffer &&
           bitmap.Width() > 0 && bitmap.Height() > 0;
}

// The size search straight from the rows: the metadata prepared once, as each save through
// the IO object would prepare it, then each quality encoded as that save encodes it (the same
// bytes), the next one expected beside it when a core is free.
QualitySearchResult SearchFromRows(TIEBitmap& bitmap, TIOParamsVals& params,
                                   const std::atomic<bool>* cancel, int64_t targetBytes,
                                   TMemoryStream& stream) {
    bool aborting = false;
    TProgressRec preparing;
    preparing.Aborting = &aborting;
    PrepareJpegMetadata(params, preparing);
    params.JpegMarkerList.SortMarkers();
    std::vector<const uint8_t*> rows(static_cast<size_t>(bitmap.Height()));
    for (int32_t y = 0; y < bitmap.Height(); ++y) rows[y] = bitmap.ScanRow(y);
    const TJpegRowSource source{bitmap.Width(), bitmap.Height(),
                                [&rows](int32_t y) { return rows[y]; }};
    const TTrialEncoder encode = [&](int32_t quality, TMemoryStream& out,
                                     const std::atomic<bool>& stop) {
        bool stopped = stop || (cancel && cancel->load(std::memory_order_relaxed));
        TProgressRec progress;
        progress.Aborting = &stopped;
        progress.fOnProgress = [&](void*, int32_t) {
            if (stop || (cancel && cancel->load(std::memory_order_relaxed))) stopped = true;
        };
        if (!stopped) WriteJpegAtQuality(out, source, params, quality, progress);
        return out.Size();
    };
    const std::optional<TCoreLease> spare = TCoreLease::TrySpare();
    QualitySearchResult search = SearchQualityAhead(targetBytes, encode, spare.has_value(), stream);
    params.JpegQuality = search.finalQuality;
    return search;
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
    if (request.fast)
        io.Params().JpegScale = FastLoadScaleOfFile(request.sourcePath, box.width, box.height);
    if (result.readAs != ioNone) {
        io.LoadFromFileAs(request.sourcePath, result.readAs);
    } else {
        io.LoadFromFile(request.sourcePath);
    }
    io.RowStream = nullptr;
    handOff.Drain();
    result.sizeRefusal = io.SizeRefusal;
    result.loadShrink = io.Params().JpegScaleUsed;
    result.loadFailure = io.LoadFailure;
    if (cancelled()) return false;
    result.loadWarnings = io.LoadWarnings;

    TIOParamsVals& params = io.Params();
    TIEBitmap& bitmap = *document.IEBitmap();
    const int32_t width = params.Width;
    const int32_t height = params.Height;
    TRadidArProc& proc = document.Proc();
    // Nothing here reads an undo snapshot.
    proc.AutoUndo = false;
    // Without a size the fit has no ratio, and without pixels there is nothing to encode.
    if (width <= 0 || height <= 0 || (!fitting.Started() && bitmap.IsEmpty())) return false;
    if (request.strict && !result.loadWarnings.Empty()) {
        result.refusedForWarnings = true;
        result.error = "not written: the picture loaded with warnings";
        return false;
    }
    if (fitting.Started()) {
        bitmap.Assign(fitting.Finish());
    } else if (!KeepsItsSize(width, height, box.width, box.height, request.enlarge)) {
        const TFitRequest fit = FitRequestFor(width, height, box.width, box.height);
        proc.Resample(fit.newWidth, fit.newHeight, rfLanczos3);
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
    const QualitySearchResult search =
        request.atMost ? SearchQualityAtMost(targetBytes, encodeAt)
        : !SearchesFromRows(bitmap)
            ? SearchQuality(targetBytes, encodeAt)
            : SearchFromRows(bitmap, params, request.cancel, targetBytes, stream);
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
