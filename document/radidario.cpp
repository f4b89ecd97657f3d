/*
 * Loads pictures into, and saves them from, the bitmap of an attached view (or a bitmap set
 * directly), choosing a codec row from the format table by extension or type and otherwise a
 * registered reader or writer. Every load and save runs inside a frame that resets the last load's
 * outcome and builds a progress record pointing at this object's Aborting, SizeRefusal,
 * LoadFailure and LoadWarnings fields. The frame calls DoFinishWork even when the codec throws.
 * After a codec decode, AfterLoad fills in missing resolutions, can make pixels square, records
 * the file name and type, hands the resolution to the view and notifies it. Stream loads and saves
 * can wrap the data in a per-codec header so that the stream ends up just past the picture.
 */
#include "document/radidario.h"

#include <strings.h>

#include <cstring>

#include "base/errors.h"
#include "document/radidarview.h"
#include "document/streamheader.h"
#include "formats/formattable.h"
#include "formats/registry.h"
#include "formats/streams.h"
#include "image/vazadirer.h"
#include "processing/adjustdpi.h"

namespace velkaro {

namespace {

// Formats whose codec row asks for buffered reading are read through a buffer of this many bytes.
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
    // finish runs exactly once on either path, and the bare throw passes the original exception on
    // unchanged.
    try {
        body();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Makes the pixels square when the record's two resolutions differ.
void EqualiseRecordResolution(TIEBitmap& bitmap, TIOParamsVals& params, bool filtered) {
    // An empty result means nothing changes and the record stays as it is; otherwise both sides
    // and a single resolution for both axes replace the record's values.
    const auto result = EqualiseResolution(bitmap, params.Width, params.Height, params.DpiX(),
                                           params.DpiY(), filtered);
    if (!result) return;
    params.Width = result->width;
    params.Height = result->height;
    // Plain stores: the load hands the resolution to the document afterwards.
    params.StoreDpi(result->dpi, result->dpi);
}

}  // namespace

// The binding calls this lambda when the document gets a new buffer, copying the view's resolution
// into the parameters; the parameters are created with this object as their owner.
TRadidArIO::TRadidArIO(TRadidArView* owner)
    : binding_([this] {
          // A new buffer in the document: take the document's resolution over.
          params_->SetDpiX(binding_.View()->DpiX());
          params_->SetDpiY(binding_.View()->DpiY());
      }),
      params_(std::make_unique<TIOParamsVals>(static_cast<TIOParamsOwner*>(this))) {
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

// A size is returned only when the bitmap lives as a platform bitmap and that bitmap exists; in
// every other case the result is nullopt.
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
    // The record's pointers refer to fields of this object, so aborts, refusals, failures and
    // warnings raised by a codec land here directly; the record is usable only while this object
    // lives.
    TProgressRec progress;
    progress.fOnProgress = [this](void*, int32_t percent) { DoProgress(percent); };
    progress.Sender = this;
    progress.Aborting = &Aborting;
    progress.Refusal = &SizeRefusal;
    progress.Failure = &LoadFailure;
    progress.Warnings = &LoadWarnings;
    return progress;
}

void TRadidArIO::DoProgress(int32_t percent) {
    if (OnProgress) OnProgress(this, percent);
}

void TRadidArIO::DoFinishWork() {
    // The 100 percent report always comes before OnFinishWork.
    DoProgress(100);
    if (OnFinishWork) OnFinishWork(this);
}

void TRadidArIO::HandOverResolution() {
    TRadidArView* view = binding_.View();
    if (!view) return;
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
    // Resolutions below 2 (0, 1 or negative) count as missing and are set to the defaults before
    // any squaring, so the squaring step sees the defaults.
    if (params_->DpiX() < 2) params_->SetDpiX(DefaultDpiX);
    if (params_->DpiY() < 2) params_->SetDpiY(DefaultDpiY);
    if (AutoAdjustDPI) EqualiseRecordResolution(*IEBitmap(), *params_, FilteredAdjustDPI);
    params_->FileName = fileName;
    params_->FileType = fileType;
    HandOverResolution();
    NotifyUpdate();
}

// --- frames -------------------------------------------------------------------------------------

void TRadidArIO::RunLoadFrame(const std::string& fileName, int32_t fileType,
                              const TStreamOpener& open, const TIEStreamCoder& decode) {
    // Aborting is cleared only once the opener has opened the stream and calls back; if the bitmap
    // is missing or opening throws, the load stays marked as aborted.
    Aborting = true;  // an early return leaves it set
    ForgetLastLoad();
    if (!IEBitmap()) {
        DoFinishWork();
        return;
    }
    // Metadata from an earlier picture is cleared before decoding, so none of it can survive into
    // this load.
    params_->ClearMetadata();
    WithFinish(
        [&] {
            open([&](TStream& stream) {
                Aborting = false;
                TProgressRec progress = MakeProgress();
                decode(stream, progress);
                // AfterLoad runs here whether or not the decode aborted, after the partial-picture
                // warning has been decided.
                WarnOfPartialPicture();
                AfterLoad(fileName, fileType);
            });
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::LoadWithFrame(const std::string& fileName, int32_t fileType,
                               const TIEStreamCoder& decode, bool readBuffer) {
    // The file stream, and the buffered reader around it, live in this scope, so the decoder runs
    // while the file is open.
    const auto open = [&](const std::function<void(TStream&)>& use) {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        if (!readBuffer) return use(file);
        TIEBufferedReadStream buffered(file, kReadBufferSize, true);
        use(buffered);
    };
    RunLoadFrame(fileName, fileType, open, decode);
}

void TRadidArIO::LoadStreamWithFrame(TStream& stream, int32_t fileType,
                                     const TIEStreamCoder& decode) {
    // A stream load records an empty file name and passes the caller's stream straight to the
    // decoder.
    RunLoadFrame(
        std::string(), fileType, [&](const std::function<void(TStream&)>& use) { use(stream); },
        decode);
}

void TRadidArIO::SaveWithFrame(TStream& stream, int32_t fileType, const TIEStreamCoder& encode) {
    // A save clears Aborting first and leaves the load's failure fields untouched.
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

TIEStreamCoder TRadidArIO::CodecDecoder(const TFormatRow& codec) {
    // The codec row is captured by reference, so it must outlive the returned coder.
    return [this, &codec](TStream& stream, TProgressRec& progress) {
        TIEBitmap& bitmap = *IEBitmap();
        bitmap.DropAlphaChannel(false, 0);
        // The background goes into the parameters before reading and is copied back afterwards, so
        // a value the reader changes ends up in Background.
        params_->PngBackground = Background;
        TIEReadOptions options;
        // Rows go to RowStream only when AutoAdjustDPI is off; otherwise they all go into the
        // buffer.
        options.rowStream = AutoAdjustDPI ? nullptr : RowStream;
        // Readers raise nothing of their own; what the memory or the inflater raise under
        // them ends the read here, the same way for every format.
        try {
            codec.read(stream, bitmap, *params_, progress, options);
        } catch (const std::bad_alloc&) {
            // Dropping the alpha mask after running out of memory keeps the copy below from
            // applying a partly filled mask.
            options.alphaMask.reset();
            progress.Fail(TLoadFailureKind::OutOfMemory);
        } catch (const EZDecompressionError& error) {
            progress.Fail(TLoadFailureKind::DamagedData, error.what());
        }
        Background = params_->PngBackground;
        // A read that did not abort but left a zero or negative width or height is reported as
        // damaged data.
        if (!progress.IsAborting() && (params_->Width <= 0 || params_->Height <= 0))
            progress.Fail(TLoadFailureKind::DamagedData, "the picture has no size");
        if (options.alphaMask) options.alphaMask->CopyToAlphaChannel(bitmap);
    };
}

void TRadidArIO::EndWithoutReader() {
    // Ending without a reader resets the earlier outcome, marks the load aborted with an
    // UnknownType failure and still reports completion.
    ForgetLastLoad();
    Aborting = true;
    LoadFailure = {TLoadFailureKind::UnknownType, {}};
    DoFinishWork();
}

void TRadidArIO::ForgetLastLoad() {
    SizeRefusal = {};
    LoadFailure = {};
    LoadWarnings.Clear();
}

// A ReadInPart warning is added only when the load aborted, a positive size is known, pixels
// reached the buffer or the row stream, and no warning already says what is missing. For example,
// an abort on a non-empty 640 × 480 bitmap with a DamagedData failure gets the warning; a TooLarge
// refusal gets none.
void TRadidArIO::WarnOfPartialPicture() {
    const TIEBitmap* bitmap = IEBitmap();
    // Rows may have gone to the row stream instead of the buffer; a refusal for size has none.
    const bool hasPixels = ((bitmap && !bitmap->IsEmpty()) || RowStream) &&
                           LoadFailure.kind != TLoadFailureKind::TooLarge;
    if (!Aborting || params_->Width <= 0 || params_->Height <= 0 || !hasPixels) return;
    if (LoadWarnings.SayWhatIsMissing()) return;
    LoadWarnings.Add(TLoadWarningKind::ReadInPart, DescribeLoadFailure(LoadFailure));
}

// Checks run in order: empty name, network address, the ".avi" extension, then an unknown
// extension; each ends through EndWithoutReader. With no bitmap the call returns at once and does
// not report completion.
void TRadidArIO::LoadFromFile(const std::string& fileName) {
    ForgetLastLoad();
    if (!IEBitmap()) return;
    const auto noLoader = [this] { EndWithoutReader(); };
    if (fileName.empty()) return noLoader();
    // Fetching a network address named as a file, or decoding video, is not this library's
    // job: such names take the path of a file nobody can read.
    if (IsNetworkAddress(fileName)) return noLoader();
    const std::string extension = FileExtensionOf(fileName);
    if (extension == ".avi") return noLoader();
    const std::optional<TIEFileFormatInfo> info = FindFormatByExtension(extension);
    if (!info) return noLoader();
    // A built-in format whose codec row is missing or cannot read falls through to the registered
    // reader.
    if (info->BuiltIn) {
        if (const TFormatRow* codec = FindFormatRow(info->FileType); codec && codec->read) {
            LoadWithFrame(fileName, codec->fileType, CodecDecoder(*codec), codec->readBuffer);
            return;
        }
    }
    LoadWithRegisteredReader(fileName, *info);
}

// The given type chooses the codec directly, and the file's extension is never looked at.
void TRadidArIO::LoadFromFileAs(const std::string& fileName, int32_t fileType) {
    ForgetLastLoad();
    if (!IEBitmap()) return;
    const TFormatRow* codec = FindFormatRow(fileType);
    if (!codec || !codec->read) return EndWithoutReader();
    LoadWithFrame(fileName, fileType, CodecDecoder(*codec), codec->readBuffer);
}

void TRadidArIO::LoadWithRegisteredReader(const std::string& fileName,
                                          const TIEFileFormatInfo& info) {
    // The name and type are cleared first and set only once the file has opened, so a file that
    // fails to open leaves neither recorded.
    params_->FileName.clear();
    params_->FileType = ioNone;
    params_->ClearMetadata();
    Aborting = true;
    if (!info.Reader) {
        LoadFailure = {TLoadFailureKind::UnsupportedVariant,
                       "the library cannot read " + info.Description + " files"};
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
            // Every exception from the reader is turned into a failure: a std::exception becomes
            // DamagedData carrying its message, anything else a bare Fail(). An exception from
            // opening the file still propagates, after DoFinishWork.
            try {
                info.Reader(file, *IEBitmap(), *params_, false, progress);
            } catch (const std::exception& error) {
                progress.Fail(TLoadFailureKind::DamagedData, error.what());
            } catch (...) {
                progress.Fail();
            }
            WarnOfPartialPicture();
            // After an abort, the resolution is neither squared nor handed over, but the view is
            // still notified.
            if (!Aborting) {
                if (AutoAdjustDPI)
                    EqualiseRecordResolution(*IEBitmap(), *params_, FilteredAdjustDPI);
                HandOverResolution();
            }
            NotifyUpdate();
        },
        [this] { DoFinishWork(); });
}

void TRadidArIO::LoadFromStream(TStream& stream, int32_t fileType) {
    const TFormatRow* codec = FindFormatRow(fileType);
    if (!codec || !codec->read) return EndWithoutReader();
    const TIEStreamCoder decode = CodecDecoder(*codec);
    // If the codec has a stream tag, the header is read first and gives the framed length. After
    // decoding, the position jumps to header start + kStreamHeaderSize + length, wherever the
    // decoder stopped. With a header at 100 and a length of 5000, it lands at 100 +
    // kStreamHeaderSize + 5000. Without a tag the length is -1 and the position is left as the
    // decoder leaves it.
    LoadStreamWithFrame(stream, fileType, [&](TStream& source, TProgressRec& progress) {
        const int64_t headerPosition = source.Position();
        const int64_t framedLength =
            codec->streamTag ? ReadStreamHeader(source, codec->streamTag) : -1;
        decode(source, progress);
        if (framedLength >= 0)
            source.SetPosition(headerPosition + kStreamHeaderSize + framedLength);
    });
}

// 24-bit and 1-bit buffers pass unchanged; any other format is converted to 24-bit in place, and a
// failed conversion returns false, which the callers turn into an abort.
bool TRadidArIO::PrepareForWriter() {
    // The buffer stays converted: later saves of the same document need not convert again.
    TIEBitmap& bitmap = *IEBitmap();
    return bitmap.PixelFormat() == ie24RGB || bitmap.PixelFormat() == ie1g ||
           bitmap.SetPixelFormat(ie24RGB);
}

void TRadidArIO::SaveToStream(TStream& stream, int32_t fileType) {
    if (const TFormatRow* codec = FindFormatRow(fileType); codec && codec->write) {
        SaveWithFrame(stream, fileType, [&](TStream& target, TProgressRec& progress) {
            if (!PrepareForWriter()) {
                Aborting = true;
                return;
            }
            // When framed, a zeroed header-sized gap is written first, the codec writes after it,
            // and WriteStreamHeader then receives the start and end positions for that gap.
            const bool framed = StreamHeaders && codec->streamTag;
            const int64_t start = target.Position();
            if (framed) {
                const uint8_t room[kStreamHeaderSize] = {};
                target.WriteBuffer(room, kStreamHeaderSize);
            }
            codec->write(target, *IEBitmap(), *params_, progress);
            if (framed) WriteStreamHeader(target, codec->streamTag, start, target.Position());
        });
        return;
    }
    // Types without a writing codec row fall back to a registered writer; when there is none, the
    // save is marked aborted without calling DoFinishWork.
    const std::optional<TIEFileFormatInfo> info = FindFormatByType(fileType);
    if (!info || !info->Writer) {
        Aborting = true;
        return;
    }
    SaveWithFrame(stream, fileType, [&](TStream& target, TProgressRec& progress) {
        if (!PrepareForWriter()) {
            Aborting = true;
            return;
        }
        info->Writer(target, *IEBitmap(), *params_, progress);
    });
}

}  // namespace velkaro
