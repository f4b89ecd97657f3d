// Scoped access mode of an image buffer.
#pragma once

#include <cstdint>

#include "image/vazadirer.h"

namespace velkaro {

// Sets a buffer's Access for the lifetime of the guard (read-only sources skip the file
// write-back, write-only targets skip the file read); rows handed out are released on the
// way in and out, so each is written back under the Access it was handed out with.
class TAccessGuard {
  public:
    TAccessGuard(TIEBitmap& bitmap, uint8_t access) : bitmap_(bitmap), saved_(bitmap.Access) {
        bitmap.ReleaseRows();  // a row written before must reach the file under the old Access
        bitmap.Access = access;
    }
    ~TAccessGuard() {
        bitmap_.ReleaseRows();
        bitmap_.Access = saved_;
    }
    TAccessGuard(const TAccessGuard&) = delete;
    TAccessGuard& operator=(const TAccessGuard&) = delete;

  private:
    TIEBitmap& bitmap_;
    uint8_t saved_;
};

}  // namespace velkaro
