// Event types the workers (loader, processor, document) fire.
#pragma once

#include <cstdint>
#include <functional>

namespace velkaro {

// Progress routine bound to its object: called with (Sender, percent).
using TIEProgressEvent = std::function<void(void* sender, int32_t percent)>;
using TNotifyEvent = std::function<void(void* sender)>;

// What an undo snapshot holds; only whole-image snapshots exist without a window.
enum TIEUndoSource : uint8_t { ieuImage = 1 };

using TIESaveUndoEvent = std::function<void(void* sender, TIEUndoSource kind)>;

}  // namespace velkaro
