/*
 * Implements the image document: it owns the buffer, which may wrap a platform bitmap, and creates
 * its IO and Proc objects on first use, attached to itself. It keeps the resolution and the update
 * lock. Handlers are copied into the workers when they are created and again whenever a setter
 * replaces them. Buffer-change listeners are kept by handle and told when the document is
 * destroyed.
 */
#include "document/radidarview.h"

#include <vector>

#include "document/radidario.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"

namespace velkaro {

TRadidArView::TRadidArView(bool legacyBitmap)
    : bitmap_(std::make_unique<TIEBitmap>()), dpiX_(DefaultDpiX), dpiY_(DefaultDpiY) {
    if (legacyBitmap) {
        // legacyBitmap_ is declared before bitmap_, so it is destroyed after the buffer that wraps
        // it.
        legacyBitmap_ = std::make_unique<TBitmap>();  // 24-bit, 0 × 0
        bitmap_->WrapBitmap(legacyBitmap_.get());
    }
}

TRadidArView::~TRadidArView() {
    // The workers go first, while the buffer they point at still exists; then whoever else
    // listens learns that the document goes away.
    proc_.reset();
    io_.reset();
    // Iterates over a copy, so a listener may remove itself while being called.
    const auto listeners = listeners_;
    for (const auto& [handle, listener] : listeners) listener(true);
}

TRadidArIO& TRadidArView::IO() {
    if (!io_) {
        // Handlers set before this call are copied in here; later ones reach this object through
        // the setters.
        io_ = std::make_unique<TRadidArIO>(this);
        io_->OnProgress = onProgress_;
        io_->OnFinishWork = onFinishWork_;
    }
    return *io_;
}

TRadidArProc& TRadidArView::Proc() {
    if (!proc_) {
        proc_ = std::make_unique<TRadidArProc>(this);
        proc_->OnProgress = onProgress_;
        proc_->OnFinishWork = onFinishWork_;
        proc_->OnSaveUndo = onSaveUndo_;
    }
    return *proc_;
}

TIEBitmap* TRadidArView::AlphaChannel() {
    return bitmap_->AlphaChannel();
}

bool TRadidArView::HasAlphaChannel() const {
    return bitmap_->HasAlphaChannel();
}

void TRadidArView::SetResolution(int32_t x, int32_t y) {
    SetResolutionX(x);
    SetResolutionY(y);
}

void TRadidArView::SetResolutionX(int32_t x) {
    // A 0 leaves the old value, so SetResolution(0, 150) keeps dpiX_ and sets dpiY_ to 150.
    if (x != 0) dpiX_ = x;
}

void TRadidArView::SetResolutionY(int32_t y) {
    if (y != 0) dpiY_ = y;
}

void TRadidArView::EndUpdate() {
    // An unmatched call at lock 0 leaves the lock at 0 and still refreshes.
    if (updateLock_ > 0) --updateLock_;
    if (updateLock_ == 0) Update();
}

void TRadidArView::EndUpdateQuiet() {
    if (updateLock_ > 0) --updateLock_;
}

void TRadidArView::Update() {
    // Without a window there is nothing to repaint; the lock still decides whether a refresh
    // would happen.
}

void TRadidArView::ImageChanged() {
    if (OnImageChange) OnImageChange(this);
}

void TRadidArView::SetOnProgress(TIEProgressEvent handler) {
    onProgress_ = std::move(handler);
    if (io_) io_->OnProgress = onProgress_;
    if (proc_) proc_->OnProgress = onProgress_;
}

void TRadidArView::SetOnFinishWork(TNotifyEvent handler) {
    onFinishWork_ = std::move(handler);
    if (io_) io_->OnFinishWork = onFinishWork_;
    if (proc_) proc_->OnFinishWork = onFinishWork_;
}

void TRadidArView::SetOnSaveUndo(TIESaveUndoEvent handler) {
    onSaveUndo_ = std::move(handler);
    if (proc_) proc_->OnSaveUndo = onSaveUndo_;
}

int32_t TRadidArView::AddBufferChangeListener(TBufferChangeListener listener) {
    // Handles count up from 0 and are never reused; removing an unknown handle changes nothing.
    const int32_t handle = nextListenerHandle_++;
    listeners_.emplace(handle, std::move(listener));
    return handle;
}

void TRadidArView::RemoveBufferChangeListener(int32_t handle) {
    listeners_.erase(handle);
}

void TRadidArView::NotifyBufferChange() {
    // A copy, so that a listener may remove itself.
    const auto listeners = listeners_;
    for (const auto& [handle, listener] : listeners) listener(false);
}

}  // namespace velkaro
