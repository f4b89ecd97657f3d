/*
 * Connects a document's buffer and parameter record to the format decoders and encoders. The view
 * binding supplies the buffer and copies the document's resolution into the record whenever it
 * gets a new buffer, while the record reaches the document back through the TIOParamsOwner
 * overrides. LoadFromFile picks a built-in loader or a registered reader by extension, and
 * SaveToStream picks a built-in saver or a registered writer. Both run inside frames that build a
 * progress record tied to Aborting and end with DoFinishWork even when the coder raises.
 */
#include "formats/radidario.h"

#include <strings.h>

#include <cstring>

#include "formats/registry.h"
#include "formats/streams.h"
#include "image/radidarview.h"
#include "image/vazadirer.h"
#include "processing/adjustdpi.h"

namespace velkaro {

namespace {

// Block size of the buffer LoadWithFrame puts around a file, so small decoder reads are served
// from memory.
constexpr int32_t kReadBufferSize = 8192;

// Network addresses are recognised by their scheme, in any case.
bool IsNetworkAddress(const std::string& name) {
    for (const char* scheme : {"http://", "https://", "ftp://"}) {
        if (::strncasecmp(name.c_str(), scheme, std::strlen(scheme)) == 0) return true;
    }
    return false;
}

// Runs `body`, then `finish` also when `body` raises (the exception then continues).
template <typename Body, typename Finish>
void WithFinish(Body&& body, Finish&& finish) {
    // finish runs exactly once on either path, and the rethrow passes the caller's exception on
    // unchanged.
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
    : binding_([this] {
          // A new buffer in the document: take the document's resolution over.
          params_->SetDpiX(binding_.View()->DpiX());
          params_->SetDpiY(binding_.View()->DpiY());
      }),
      params_(std::make_unique<TIOParamsVals>(static_cast<TIOParamsOwner*>(this))) {
    // params_ is built by now, and the binding's callback above dereferences it, so attaching
    // waits for the body.
    SetAttachedRadidAr(owner);
}

TRadidArIO::~TRadidArIO() = default;

void TRadidArIO::SetAttachedRadidAr(TRadidArView* view) {
    binding_.Attach(view);
}

void TRadidArIO::SetAttachedIEBitmap(TIEBitmap* bitmap) {
    binding_.UseBitmap(bitmap);
}

void TRadidArIO::SetResolutionX(int32_t dpi) {
    if (TRadidArView* view = binding_.View()) view->SetResolutionX(dpi);
}

void TRadidArIO::SetResolutionY(int32_t dpi) {
    if (TRadidArView* view = binding_.View()) view->SetResolutionY(dpi);
}

std::optional<std::pair<int32_t, int32_t>> TRadidArIO::PlatformBitmapSize() const {
    const TIEBitmap* bitmap = binding_.Bitmap();
    if (!bitmap || bitmap->Location() != ieTBitmap || !bitmap->PlatformBitmap()) {
        return std::nullopt;
    }
    const TBitmap& platform = *bitmap->PlatformBitmap();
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
    // The record holds this object and a pointer to its Aborting, so it is usable only while this
    // object lives; a decoder that sets *progress.Aborting sets this object's flag.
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
    TRadidArView* view = binding_.View();
    if (!view) return;
    // The update bracket applies both resolutions as one change; EndUpdateQuiet closes it without
    // a refresh, which NotifyUpdate does separately.
    view->BeginUpdate();
    view->SetResolution(params_->DpiX(), params_->DpiY());
    view->EndUpdateQuiet();
}

void TRadidArIO::NotifyUpdate() {
    TRadidArView* view = binding_.View();
    if (!view) return;
    view->Update();
    view->ImageChanged();
}

void TRadidArIO::AfterLoad(const std::string& fileName, int32_t fileType) {
    // A resolution of 0 or 1 is taken as unset and replaced by the defaults, before equalisation,
    // so the document receives the squared, non-zero values.
    if (params_->DpiX() < 2) params_->SetDpiX(DefaultDpiX);
    if (params_->DpiY() < 2) params_->SetDpiY(DefaultDpiY);
    if (AutoAdjustDPI) EqualiseResolution(*IEBitmap(), *params_, FilteredAdjustDPI);
    params_->FileName = fileName;
    params_->FileType = fileType;
    HandOverResolution();
    NotifyUpdate();
}

// --- frames -------------------------------------------------------------------------------------

void TRadidArIO::LoadWithFrame(const std::string& fileName, int32_t fileType,
                               const TIEStreamCoder& decode, bool readBuffer) {
    // Aborting is cleared only after the file opens, so an unopenable file raises from TFileStream
    // with the flag still set.
    Aborting = true;  // an early return leaves it set
    if (!IEBitmap()) {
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
            // buffered is declared after file, so it is destroyed first and never outlives the
            // stream it reads.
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
    if (!IEBitmap()) {
        DoFinishWork();
        return;
    }
    params_->ClearMetadata();
    WithFinish(
        [&] {
            // There is nothing to open here, so Aborting is cleared at once, and the empty name
            // given to AfterLoad clears FileName.
            Aborting = false;
            TProgressRec progress = MakeProgress();
            decode(stream, progress);
            AfterLoad(std::string(), fileType);
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::SaveWithFrame(TStream& stream, int32_t fileType, const TIEStreamCoder& encode) {
    // Cleared first, unlike the loaders, so a missing buffer ends the save without reporting an
    // abort.
    Aborting = false;
    if (!IEBitmap()) {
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
    if (!IEBitmap()) return;
    // Each way of finding no loader sets Aborting and still runs the finish step, so progress
    // listeners see the end.
    const auto noLoader = [this] {
        Aborting = true;
        DoFinishWork();
    };
    if (fileName.empty()) return noLoader();
    // Fetching a network address named as a file, or decoding video, is not this library's
    // job: such names take the path of a file nobody can read.
    if (IsNetworkAddress(fileName)) return noLoader();
    const std::string extension = FileExtensionOf(fileName);
    if (extension == ".avi") return noLoader();
    const std::optional<TIEFileFormatInfo> info = FindFormatByExtension(extension);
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
    // Name, type and metadata are reset first, so a failed reader leaves nothing of the previous
    // file.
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
            // A reader's exception becomes Aborting here, but an unopenable file still raises out
            // of the frame.
            try {
                info.Reader(file, *IEBitmap(), *params_, false, progress);
            } catch (...) {
                Aborting = true;
            }
            // Only a successful read equalises and hands over resolution, and unlike AfterLoad no
            // default resolution is put in; the refresh happens either way.
            if (!Aborting) {
                if (AutoAdjustDPI) EqualiseResolution(*IEBitmap(), *params_, FilteredAdjustDPI);
                HandOverResolution();
            }
            NotifyUpdate();
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::SaveToStream(TStream& stream, int32_t fileType) {
    // A built-in saver is used before any registered writer with the same code.
    if (const auto save = BuiltInCodec(fileType).SaveToStream) {
        save(*this, stream);
        return;
    }
    const std::optional<TIEFileFormatInfo> info = FindFormatByType(fileType);
    if (!info || !info->Writer) {
        // Returns without the finish step, so OnFinishWork does not fire for an unsupported
        // format.
        Aborting = true;
        return;
    }
    SaveWithFrame(stream, fileType, [&](TStream& target, TProgressRec& progress) {
        // Outside writers are handed true colour or black and white only.
        if (IEBitmap()->PixelFormat() != ie24RGB && IEBitmap()->PixelFormat() != ie1g) {
            IEBitmap()->SetPixelFormat(ie24RGB);
        }
        info->Writer(target, *IEBitmap(), *params_, progress);
    });
}

}  // namespace velkaro
