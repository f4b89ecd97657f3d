// The processor of a document: runs image operations inside a common frame (pixel-format
// check, undo snapshot, work area, refresh and finish notification).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/progress.h"
#include "document/viewbinding.h"
#include "processing/resample.h"

namespace velkaro {

class TIEBitmap;
class TRadidArView;

// Set of pixel-format values 0..15 an operation accepts (bit v = value v). Empty = any.
class TIEPixelFormatSet {
  public:
    constexpr TIEPixelFormatSet() = default;
    constexpr TIEPixelFormatSet(std::initializer_list<int> formats) {
        for (int format : formats) bits_ |= Bit(format);
    }
    // This set with one more member.
    constexpr TIEPixelFormatSet With(int format) const {
        TIEPixelFormatSet result = *this;
        result.bits_ |= Bit(format);
        return result;
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool Contains(int format) const { return (bits_ & Bit(format)) != 0; }

  private:
    static constexpr uint16_t Bit(int format) {
        return format >= 0 && format <= 15 ? static_cast<uint16_t>(1u << format) : 0;
    }
    uint16_t bits_ = 0;
};

// Rectangle (x2, y2 exclusive) and buffer an operation works on.
struct TIEWorkArea {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    TIEBitmap* buffer = nullptr;
};

class TRadidArProc {
  public:
    // With an owner the object attaches to that document and AutoUndo starts true; without one
    // it works on a buffer of its own and AutoUndo starts false.
    explicit TRadidArProc(TRadidArView* owner = nullptr);
    ~TRadidArProc();
    TRadidArProc(const TRadidArProc&) = delete;
    TRadidArProc& operator=(const TRadidArProc&) = delete;

    // --- binding -------------------------------------------------------------------------
    TRadidArView* AttachedRadidAr() const { return binding_.View(); }
    void SetAttachedRadidAr(TRadidArView* view);
    // Works on `bitmap` (not owned; nullptr leaves the object without a buffer, so operations
    // do nothing). Detaches from any document.
    void SetAttachedIEBitmap(TIEBitmap* bitmap);
    TIEBitmap* IEBitmap() const { return binding_.Bitmap(); }

    // --- settings and events ---------------------------------------------------------------
    bool AutoUndo = false;
    int32_t UndoLimit = 1;
    bool AutoConvertFormat = true;
    TIEProgressEvent OnProgress;  // (this object, percent)
    TNotifyEvent OnFinishWork;    // (this object)
    TIESaveUndoEvent OnSaveUndo;  // (this object, kind)

    // --- operations (resampling and sharpening live in their own files) --------------------
    // New size of −1 follows the aspect ratio, 0 keeps the side.
    void Resample(int32_t newWidth, int32_t newHeight, TResampleFilter filter);
    // Allocates `target` at the new size in the image's format and fills it.
    void ResampleInto(TIEBitmap& target, int32_t newWidth, int32_t newHeight,
                      TResampleFilter filter);
    void Sharpen(int32_t intensity, int32_t neighbourhood);

    // --- the processing frame --------------------------------------------------------------
    // True when there is an image in an accepted format, converting it when AutoConvertFormat
    // allows.
    bool CheckPixelFormat(TIEPixelFormatSet accepted);
    // Snapshot (AutoUndo), format check, then the work area: the whole picture in place.
    bool OpenOperation(TIEPixelFormatSet accepted, const std::string& name, TIEWorkArea& area);
    // Puts a separate work buffer back and refreshes the document.
    void CloseOperation(TIEWorkArea& area);
    // Refresh and change notification of the attached document.
    void RefreshAttached();
    // Progress 100, then OnFinishWork(this).
    void NotifyFinished();
    // Snapshot of the image (kept in a temporary file) captioned `caption`; none for pictures
    // narrower or lower than 2 pixels or with UndoLimit 0.
    void SaveUndoWithCaption(const std::string& caption, TIEUndoSource kind);

    // --- undo list (oldest first) ------------------------------------------------------------
    int32_t UndoCount() const { return static_cast<int32_t>(undo_.size()); }
    const TIEBitmap& UndoBitmap(int32_t index) const;
    const std::string& UndoCaption(int32_t index) const;
    TIEUndoSource UndoKind(int32_t index) const;
    void ClearUndo();

  private:
    struct TUndoEntry;

    TIEViewBinding binding_;
    std::deque<std::unique_ptr<TUndoEntry>> undo_;
};

}  // namespace velkaro
