// The load/save object of a document: binds to the document's buffer, owns the parameter
// record, dispatches loads and saves to the format modules and runs the frame around them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/ioparams.h"
#include "formats/progress.h"
#include "image/viewbinding.h"

namespace velkaro {

class TIEBitmap;
struct TIEFileFormatInfo;
class TRadidArView;
class TStream;

// A decoder or encoder run inside a frame. It works on IEBitmap() and Params() of the object
// that runs the frame, reports rows through `progress` (set progress.per1 = 100.0 / rows once
// the row count is known) and sets Aborting instead of raising on bad data.
using TIEStreamCoder = std::function<void(TStream& stream, TProgressRec& progress)>;

class TRadidArIO : private TIOParamsOwner {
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
    // A JPEG save frames its output with a 12-byte header; the JPEG stream loader reads it.
    bool StreamHeaders = false;
    // After a load, make the pixels square when the file's two resolutions differ.
    bool AutoAdjustDPI = false;
    // The equalisation resamples with a filter instead of nearest neighbour.
    bool FilteredAdjustDPI = false;
    // Background colour: the PNG loader hands it in and takes a file's background over.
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
    // Encodes the buffer at the stream's position in the format of `fileType`. An unknown or
    // read-only format sets Aborting and writes nothing.
    void SaveToStream(TStream& stream, int32_t fileType);

    // --- frames for the format modules -----------------------------------------------------
    // The built-in file loader frame: Aborting set; no buffer → finish step; ClearMetadata;
    // open the file (EInOutError "Cannot open file ..."), wrap it in an 8192-byte read buffer
    // unless `readBuffer` is false; Aborting cleared; progress record built; `decode`; then
    // AfterLoad(fileName, fileType); streams freed; finish step (also when `decode` raises,
    // the exception then continues).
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

    // Declared before params_: the record's constructor asks about the buffer.
    TIEViewBinding binding_;
    std::unique_ptr<TIOParamsVals> params_;
};

}  // namespace velkaro
