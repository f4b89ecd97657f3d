// How a worker object (IO, Proc) is bound to the picture it works on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace velkaro {

class TIEBitmap;
class TRadidArView;

// How a worker (IO, Proc) is bound to a picture: to a document's buffer, to a buffer of its
// own, or to a caller's buffer. While bound to a document it follows buffer changes and lets
// go when the document goes away.
class TIEViewBinding {
  public:
    // `onBufferChange` runs after the binding has taken a document's new buffer.
    explicit TIEViewBinding(std::function<void()> onBufferChange = {});
    ~TIEViewBinding();
    TIEViewBinding(const TIEViewBinding&) = delete;
    TIEViewBinding& operator=(const TIEViewBinding&) = delete;

    // Binds to `view`'s buffer (not owned) or, with nullptr, to a fresh buffer of our own.
    void Attach(TRadidArView* view);
    // Binds to a caller's buffer (not owned; nullptr leaves no buffer at all).
    void UseBitmap(TIEBitmap* bitmap);
    TRadidArView* View() const { return view_; }
    TIEBitmap* Bitmap() const { return bitmap_; }

  private:
    void Detach();
    void UseOwnBitmap();
    void OnViewChange(bool viewGoingAway);

    std::function<void()> onBufferChange_;
    std::unique_ptr<TIEBitmap> ownBitmap_;
    TIEBitmap* bitmap_ = nullptr;
    TRadidArView* view_ = nullptr;
    int32_t listenerHandle_ = -1;
};

}  // namespace velkaro
