// The load/save object of a document: binds to the document's buffer, owns the parameter
// record, dispatches loads and saves to the codec table and runs the one frame around them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/progress.h"
#include "document/viewbinding.h"
#include "formats/ioparams.h"
#include "formats/readoptions.h"

namespace velkaro {

class TIEBitmap;
struct TFormatRow;
struct TIEFileFormatInfo;
class TRadidArView;
class TStream;

// A decoder or encoder run inside a frame. It works on IEBitmap() and Params() of the object
// that runs the frame, reports rows through `progress` (set progress.per1 = 100.0 / rows once
// the row count is known) and sets Aborting instead of raising on bad data.
using TIEStreamCoder = std::function<void(TStream& stream, TProgressRec& progress)>;

class TRadidArIO final : private TIOParamsOwner {
  public:
    // With an owner the object attaches to that document; without one it works on a buffer
    // of its own.
    explicit TRadidArIO(TRadidArView* owner = nullptr);
    ~TRadidArIO();
    TRadidArIO(const TRadidArIO&) = delete;
    TRadidArIO& operator=(const TRadidArIO&) = delete;

    // --- binding -------------------------------------------------------------------------
    TRadidArView* AttachedRadidAr() const { return binding_.View(); }
    // Attaches to `view` (its buffer becomes ours, not owned) or, with nullptr, detaches and
    // works on a fresh buffer of our own.
    void SetAttachedRadidAr(TRadidArView* view);
    // Works on `bitmap` (not owned; nullptr leaves the object without a buffer, so loads and
    // saves end at once). Detaches from any document.
    void SetAttachedIEBitmap(TIEBitmap* bitmap);
    // The buffer loads write and saves read; nullptr only after SetAttachedIEBitmap(nullptr).
    TIEBitmap* IEBitmap() const { return binding_.Bitmap(); }
    TIOParamsVals& Params() { return *params_; }

    // --- state -----------------------------------------------------------------------------
    // Set by a decoder or encoder that met data it cannot handle (it then stops), and by a
    // load that found no decoder. Cleared when an operation starts work.
    bool Aborting = false;
    // Why the last load's reader refused its picture for the size it declared, if it did.
    TSizeRefusal SizeRefusal;
    // Why the last load failed (kind None when it did not, or when nothing said why).
    TLoadFailure LoadFailure;
    // What the last load's reader passed over or filled in; a load that stopped part-way but
    // still gave a picture says so here too.
    TLoadWarnings LoadWarnings;
    // Stream saves frame their output with a 12-byte header (formats that have one, such as
    // JPEG); stream loads recognise and pass over it.
    bool StreamHeaders = false;
    // After a load, make the pixels square when the file's two resolutions differ.
    bool AutoAdjustDPI = false;
    // The equalisation resamples with a filter instead of nearest neighbour.
    bool FilteredAdjustDPI = false;
    // Offered to the reader by loads of a file or stream when AutoAdjustDPI is off (equalising
    // needs the whole picture): a reader that sends its rows there leaves the buffer empty.
    // Not owned.
    TRowStream* RowStream = nullptr;
    // Background colour: handed to the reader, which may take a file's background over (PNG).
    TRGB Background = kBlackRGB;
    // Keep palette, grey and CMYK pictures in their own pixel format (kept in Params()).
    bool NativePixelFormat() const;
    void SetNativePixelFormat(bool value);

    TIEProgressEvent OnProgress;  // (this object, percent)
    TNotifyEvent OnFinishWork;    // (this object)

    // --- dispatch ----------------------------------------------------------------------------
    // Loads a file, choosing the decoder by the file's extension. Raises only when the file
    // cannot be opened or a decoder lets an exception through; every other failure sets
    // Aborting.
    void LoadFromFile(const std::string& fileName);
    // Loads a file with the reader of `fileType`, whatever its name says (a format found from
    // the content). A code without a reader sets Aborting.
    void LoadFromFileAs(const std::string& fileName, int32_t fileType);
    // Loads the picture at the stream's position with the reader of `fileType`, passing over a
    // 12-byte frame header that StreamHeaders saves write; the stream is left behind the
    // framed data. No reader for the code sets Aborting.
    void LoadFromStream(TStream& stream, int32_t fileType);
    // Encodes the buffer at the stream's position in the format of `fileType`, converting it in
    // place to ie24RGB first unless it is ie24RGB or ie1g. An unknown or read-only format, or a
    // conversion that fails, sets Aborting and writes nothing.
    void SaveToStream(TStream& stream, int32_t fileType);

    // --- frames for the format modules -----------------------------------------------------
    // The file loader frame: Aborting set; no buffer → finish step; ClearMetadata; open the
    // file (EInOutError "Cannot open file ..."), wrap it in an 8192-byte read buffer unless
    // `readBuffer` is false; Aborting cleared; progress record built; `decode`; then
    // AfterLoad(fileName, fileType); streams freed; finish step (also when `decode` raises,
    // the exception then continues). The codec loads run their reader through it.
    void LoadWithFrame(const std::string& fileName, int32_t fileType, const TIEStreamCoder& decode,
                       bool readBuffer = true);
    // The same frame on a caller's stream (no file, no read buffer); FileName is cleared.
    void LoadStreamWithFrame(TStream& stream, int32_t fileType, const TIEStreamCoder& decode);
    // The stream saver frame: Aborting cleared; no buffer → finish step; FileType of Params()
    // set to `fileType` (the code of the last save); progress record built; `encode`; finish
    // step (also when `encode` raises). Pixel-format preparation is the encoder's business.
    void SaveWithFrame(TStream& stream, int32_t fileType, const TIEStreamCoder& encode);

    // Pieces of the frames, for loaders whose order differs slightly.
    // Progress record naming this object, its report routine and its Aborting flag.
    TProgressRec MakeProgress();
    // Fires OnProgress(this, percent) if assigned.
    void DoProgress(int32_t percent);
    // The finish step: progress 100, then OnFinishWork(this).
    void DoFinishWork();
    // After-load sequence of the built-in loaders: resolution below 2 → 300, AutoAdjustDPI,
    // FileName/FileType stored, resolution handed to the document, update notification.
    void AfterLoad(const std::string& fileName, int32_t fileType);
    // Hands the resolution of Params() to the attached document (no refresh).
    void HandOverResolution();
    // Tells the attached document that the picture changed (refresh, then OnImageChange).
    void NotifyUpdate();

  private:
    // TIOParamsOwner: the record's resolution setters reach the attached document.
    void SetResolutionX(int32_t dpi) override;
    void SetResolutionY(int32_t dpi) override;
    std::optional<std::pair<int32_t, int32_t>> PlatformBitmapSize() const override;

    void LoadWithRegisteredReader(const std::string& fileName, const TIEFileFormatInfo& info);
    // A load that found no reader for the name or code: Aborting, the reason, finish step.
    void EndWithoutReader();
    // Clears what the last load left: its size refusal, failure and warnings.
    void ForgetLastLoad();
    // A reader that stopped part-way after the picture got its size leaves a picture that goes
    // on to be used: unless the reader said what the picture lacks, a warning says so.
    void WarnOfPartialPicture();
    // Runs the load frame around `decode` on the stream that `open` hands over.
    using TStreamOpener = std::function<void(const std::function<void(TStream&)>& use)>;
    void RunLoadFrame(const std::string& fileName, int32_t fileType, const TStreamOpener& open,
                      const TIEStreamCoder& decode);
    // The codec's reader with what every load does around it: the alpha channel dropped
    // before, the background handed over, a mask the reader found made the alpha channel.
    TIEStreamCoder CodecDecoder(const TFormatRow& codec);
    // Leaves the buffer in ie24RGB or ie1g for a writer; false when that fails.
    bool PrepareForWriter();

    // Declared before params_: the record's constructor asks about the buffer.
    TIEViewBinding binding_;
    std::unique_ptr<TIOParamsVals> params_;
};

}  // namespace velkaro
