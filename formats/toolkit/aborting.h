// How a reader gives up on bad data: the caller's abort flag, never an exception.
#pragma once

#include "base/progress.h"

namespace velkaro {

inline void SetAborting(TProgressRec& progress) {
    if (progress.Aborting != nullptr) *progress.Aborting = true;
}

}  // namespace velkaro
