// The image document: one picture in one buffer, with the objects that load/save it (IO) and
// process it (Proc). Windowless: refreshes only honour the update lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/progress.h"
#include "document/radidarproc.h"

namespace velkaro {

class TBitmap;
class TIEBitmap;
class TRadidArIO;
class TRadidArView {
  public:
    // With `legacyBitmap` (the default) the pixels live in a platform bitmap that the buffer
    // wraps; otherwise the buffer keeps them in memory or a temporary file by itself.
    explicit TRadidArView(bool legacyBitmap = true);
    ~TRadidArView();
    TRadidArView(const TRadidArView&) = delete;
    TRadidArView& operator=(const TRadidArView&) = delete;

    // Created on first use, attached to this document, owned by it.
    TRadidArIO& IO();
    TRadidArProc& Proc();

    TIEBitmap* IEBitmap() const { return bitmap_.get(); }
    bool LegacyBitmap() const { return legacyBitmap_ != nullptr; }
    // The wrapped platform bitmap, nullptr without the legacy mode.
    TBitmap* Bitmap() const { return legacyBitmap_.get(); }
    // The buffer's alpha channel, created on demand.
    TIEBitmap* AlphaChannel();
    bool HasAlphaChannel() const;

    int32_t DpiX() const { return dpiX_; }
    int32_t DpiY() const { return dpiY_; }
    // Each ignores 0 and otherwise stores the value.
    void SetResolution(int32_t x, int32_t y);
    void SetResolutionX(int32_t x);
    void SetResolutionY(int32_t y);

    // Update lock: refreshes are suppressed while it is above 0.
    void BeginUpdate() { ++updateLock_; }
    void EndUpdate();       // −1 (not below 0); refreshes when it reaches 0
    void EndUpdateQuiet();  // −1 (not below 0), no refresh
    int32_t UpdateLock() const { return updateLock_; }
    // Refreshes the presentation (none without a window); never touches the buffer.
    void Update();
    // Fires OnImageChange(this).
    void ImageChanged();

    // Handlers handed to IO and Proc when they are created, and to existing ones when set.
    const TIEProgressEvent& OnProgress() const { return onProgress_; }
    void SetOnProgress(TIEProgressEvent handler);
    const TNotifyEvent& OnFinishWork() const { return onFinishWork_; }
    void SetOnFinishWork(TNotifyEvent handler);
    const TIESaveUndoEvent& OnSaveUndo() const { return onSaveUndo_; }
    void SetOnSaveUndo(TIESaveUndoEvent handler);
    TNotifyEvent OnImageChange;

    // Listeners told when the buffer is replaced (false) or the document goes away (true).
    using TBufferChangeListener = std::function<void(bool documentGoingAway)>;
    int32_t AddBufferChangeListener(TBufferChangeListener listener);
    void RemoveBufferChangeListener(int32_t handle);
    void NotifyBufferChange();

  private:
    std::unique_ptr<TBitmap> legacyBitmap_;
    std::unique_ptr<TIEBitmap> bitmap_;
    std::unique_ptr<TRadidArIO> io_;
    std::unique_ptr<TRadidArProc> proc_;
    int32_t dpiX_;
    int32_t dpiY_;
    int32_t updateLock_ = 0;
    TIEProgressEvent onProgress_;
    TNotifyEvent onFinishWork_;
    TIESaveUndoEvent onSaveUndo_;
    std::map<int32_t, TBufferChangeListener> listeners_;
    int32_t nextListenerHandle_ = 0;
};

}  // namespace velkaro
