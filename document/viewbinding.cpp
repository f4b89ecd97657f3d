/*
 * Keeps a worker's bitmap pointer usable whether it points to a document's buffer, a buffer the
 * binding owns, or a caller's buffer. A document's buffer is followed through a listener
 * registered on the view. Each rebinding detaches first, so at most one registration is live, and
 * the destructor removes it.
 */
#include "document/viewbinding.h"

#include "document/radidarview.h"
#include "image/vazadirer.h"

namespace velkaro {

TIEViewBinding::TIEViewBinding(std::function<void()> onBufferChange)
    : onBufferChange_(std::move(onBufferChange)) {
    UseOwnBitmap();
}

TIEViewBinding::~TIEViewBinding() {
    Detach();
}

void TIEViewBinding::Detach() {
    if (view_ && listenerHandle_ >= 0) view_->RemoveBufferChangeListener(listenerHandle_);
    view_ = nullptr;
    listenerHandle_ = -1;
}

void TIEViewBinding::UseOwnBitmap() {
    ownBitmap_ = std::make_unique<TIEBitmap>();
    bitmap_ = ownBitmap_.get();
}

void TIEViewBinding::Attach(TRadidArView* view) {
    Detach();
    if (!view || !view->IEBitmap()) {
        UseOwnBitmap();
        return;
    }
    ownBitmap_.reset();
    bitmap_ = view->IEBitmap();
    view_ = view;
    listenerHandle_ =
        view->AddBufferChangeListener([this](bool viewGoingAway) { OnViewChange(viewGoingAway); });
}

void TIEViewBinding::UseBitmap(TIEBitmap* bitmap) {
    Detach();
    ownBitmap_.reset();
    bitmap_ = bitmap;
}

void TIEViewBinding::OnViewChange(bool viewGoingAway) {
    if (viewGoingAway) {
        // The document frees its buffer with itself; keep working on one of our own.
        view_ = nullptr;
        // The handle is dropped without removing it, since the view is going away; Detach then has
        // nothing left to undo.
        listenerHandle_ = -1;
        UseOwnBitmap();
        return;
    }
    bitmap_ = view_->IEBitmap();
    if (onBufferChange_) onBufferChange_();
}

}  // namespace velkaro
