#include "formats/radidario.h"

#include <algorithm>
#include <cctype>

#include "formats/registry.h"
#include "formats/streams.h"
#include "image/radidarview.h"
#include "image/vazadirer.h"
#include "processing/adjustdpi.h"

namespace velkaro {

namespace {

constexpr int32_t kReadBufferSize = 8192;

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The extension of a lower-cased name with its dot, or empty when the last "." belongs to a
// folder name.
std::string ExtensionOf(const std::string& lowerName) {
    const auto dot = lowerName.rfind('.');
    if (dot == std::string::npos || lowerName.find('/', dot) != std::string::npos) return {};
    return lowerName.substr(dot);
}

// Runs `body`, then `finish` also when `body` raises (the exception then continues).
template <typename Body, typename Finish>
void WithFinish(Body&& body, Finish&& finish) {
    try {
        body();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace

TRadidArIO::TRadidArIO(TRadidArView* owner)
    : params_(std::make_unique<TIOParamsVals>(static_cast<TIOParamsOwner*>(this))) {
    SetAttachedRadidAr(owner);
}

TRadidArIO::~TRadidArIO() {
    Detach();
}

// --- binding ---------------------------------------------------------------------------------

void TRadidArIO::Detach() {
    if (attached_ && listenerHandle_ >= 0) attached_->RemoveBufferChangeListener(listenerHandle_);
    attached_ = nullptr;
    listenerHandle_ = -1;
}

void TRadidArIO::UseOwnBuffer() {
    ownBitmap_ = std::make_unique<TIEBitmap>();
    bitmap_ = ownBitmap_.get();
}

void TRadidArIO::SetAttachedRadidAr(TRadidArView* view) {
    Detach();
    if (!view) {
        UseOwnBuffer();
        return;
    }
    ownBitmap_.reset();
    bitmap_ = view->IEBitmap();
    if (!bitmap_) UseOwnBuffer();
    attached_ = view;
    listenerHandle_ = view->AddBufferChangeListener(
        [this](bool documentGoingAway) { OnDocumentBufferChange(documentGoingAway); });
}

void TRadidArIO::SetAttachedIEBitmap(TIEBitmap* bitmap) {
    Detach();
    ownBitmap_.reset();
    bitmap_ = bitmap;
}

void TRadidArIO::OnDocumentBufferChange(bool documentGoingAway) {
    if (documentGoingAway) {
        // The document frees its buffer with itself; keep working on one of our own.
        attached_ = nullptr;
        listenerHandle_ = -1;
        UseOwnBuffer();
        return;
    }
    bitmap_ = attached_->IEBitmap();
    params_->SetDpiX(attached_->DpiX());
    params_->SetDpiY(attached_->DpiY());
}

void TRadidArIO::SetResolutionX(int32_t dpi) {
    if (attached_) attached_->SetResolutionX(dpi);
}

void TRadidArIO::SetResolutionY(int32_t dpi) {
    if (attached_) attached_->SetResolutionY(dpi);
}

std::optional<std::pair<int32_t, int32_t>> TRadidArIO::PlatformBitmapSize() const {
    if (!bitmap_ || bitmap_->Location() != ieTBitmap || !bitmap_->PlatformBitmap()) {
        return std::nullopt;
    }
    const TBitmap& platform = *bitmap_->PlatformBitmap();
    return std::make_pair(platform.Width(), platform.Height());
}

bool TRadidArIO::NativePixelFormat() const {
    return params_->NativePixelFormat;
}

void TRadidArIO::SetNativePixelFormat(bool value) {
    params_->NativePixelFormat = value;
}

// --- progress and notifications ----------------------------------------------------------------

TProgressRec TRadidArIO::MakeProgress() {
    TProgressRec progress;
    progress.fOnProgress = [this](void*, int32_t percent) { DoProgress(percent); };
    progress.Sender = this;
    progress.Aborting = &Aborting;
    return progress;
}

void TRadidArIO::DoProgress(int32_t percent) {
    if (OnProgress) OnProgress(this, percent);
}

void TRadidArIO::DoFinishWork() {
    DoProgress(100);
    if (OnFinishWork) OnFinishWork(this);
}

void TRadidArIO::HandOverResolution() {
    if (!attached_) return;
    attached_->BeginUpdate();
    attached_->SetResolution(params_->DpiX(), params_->DpiY());
    attached_->EndUpdateQuiet();
}

void TRadidArIO::NotifyUpdate() {
    if (!attached_) return;
    attached_->Update();
    attached_->ImageChanged();
}

void TRadidArIO::AfterLoad(const std::string& fileName, int32_t fileType) {
    if (params_->DpiX() < 2) params_->SetDpiX(DefaultDpiX);
    if (params_->DpiY() < 2) params_->SetDpiY(DefaultDpiY);
    if (AutoAdjustDPI) EqualiseResolution(*bitmap_, *params_, FilteredAdjustDPI);
    params_->FileName = fileName;
    params_->FileType = fileType;
    HandOverResolution();
    NotifyUpdate();
}

// --- frames -------------------------------------------------------------------------------------

void TRadidArIO::LoadWithFrame(const std::string& fileName, int32_t fileType,
                               const TIEStreamCoder& decode, bool readBuffer) {
    Aborting = true;  // an early return leaves it set
    if (!bitmap_) {
        DoFinishWork();
        return;
    }
    params_->ClearMetadata();
    WithFinish(
        [&] {
            TFileStream file(fileName, TFileMode::fmOpenRead);
            std::unique_ptr<TIEBufferedReadStream> buffered;
            if (readBuffer) {
                buffered = std::make_unique<TIEBufferedReadStream>(file, kReadBufferSize, true);
            }
            TStream& stream = buffered ? static_cast<TStream&>(*buffered) : file;
            Aborting = false;
            TProgressRec progress = MakeProgress();
            decode(stream, progress);
            AfterLoad(fileName, fileType);
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::LoadStreamWithFrame(TStream& stream, int32_t fileType,
                                     const TIEStreamCoder& decode) {
    Aborting = true;
    if (!bitmap_) {
        DoFinishWork();
        return;
    }
    params_->ClearMetadata();
    WithFinish(
        [&] {
            Aborting = false;
            TProgressRec progress = MakeProgress();
            decode(stream, progress);
            AfterLoad(std::string(), fileType);
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::SaveWithFrame(TStream& stream, int32_t fileType, const TIEStreamCoder& encode) {
    Aborting = false;
    if (!bitmap_) {
        DoFinishWork();
        return;
    }
    params_->FileType = fileType;
    WithFinish(
        [&] {
            TProgressRec progress = MakeProgress();
            encode(stream, progress);
        },
        [this] { DoFinishWork(); });
}

// --- dispatch -----------------------------------------------------------------------------------

void TRadidArIO::LoadFromFile(const std::string& fileName) {
    if (!bitmap_) return;
    const auto noLoader = [this] {
        Aborting = true;
        DoFinishWork();
    };
    if (fileName.empty()) return noLoader();
    const std::string lowerName = LowerCase(fileName);
    // Fetching a network address named as a file, or decoding video, is not this library's
    // job: such names take the path of a file nobody can read.
    if (StartsWith(lowerName, "http://") || StartsWith(lowerName, "https://") ||
        StartsWith(lowerName, "ftp://")) {
        return noLoader();
    }
    const std::string extension = ExtensionOf(lowerName);
    if (extension == ".avi") return noLoader();
    const std::optional<TIEFileFormatInfo> info =
        extension.empty() ? std::nullopt : FindFormatByExtension(extension.substr(1));
    if (!info) return noLoader();
    if (info->BuiltIn) {
        if (const auto load = BuiltInCodec(info->FileType).LoadFromFile) {
            load(*this, fileName);
            return;
        }
    }
    LoadWithRegisteredReader(fileName, *info);
}

void TRadidArIO::LoadWithRegisteredReader(const std::string& fileName,
                                          const TIEFileFormatInfo& info) {
    params_->FileName.clear();
    params_->FileType = ioNone;
    params_->ClearMetadata();
    Aborting = true;
    if (!info.Reader) {
        DoFinishWork();
        return;
    }
    WithFinish(
        [&] {
            TFileStream file(fileName, TFileMode::fmOpenRead);
            Aborting = false;
            TProgressRec progress = MakeProgress();
            params_->FileName = fileName;
            params_->FileType = info.FileType;
            try {
                info.Reader(file, *bitmap_, *params_, false, progress);
            } catch (...) {
                Aborting = true;
            }
            if (!Aborting) {
                if (AutoAdjustDPI) EqualiseResolution(*bitmap_, *params_, FilteredAdjustDPI);
                HandOverResolution();
            }
            NotifyUpdate();
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::SaveToStream(TStream& stream, int32_t fileType) {
    if (const auto save = BuiltInCodec(fileType).SaveToStream) {
        save(*this, stream);
        return;
    }
    const std::optional<TIEFileFormatInfo> info = FindFormatByType(fileType);
    if (!info || !info->Writer) {
        Aborting = true;
        return;
    }
    SaveWithFrame(stream, fileType, [&](TStream& target, TProgressRec& progress) {
        // Outside writers are handed true colour or black and white only.
        if (bitmap_->PixelFormat() != ie24RGB && bitmap_->PixelFormat() != ie1g) {
            bitmap_->SetPixelFormat(ie24RGB);
        }
        info->Writer(target, *bitmap_, *params_, progress);
    });
}

}  // namespace velkaro
