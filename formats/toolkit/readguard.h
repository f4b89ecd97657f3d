// The one way out of a reader: whatever its body raises (memory running out, a stream that
// fails, a library's own exception) ends as the Aborting flag, with no alpha handed out.
#pragma once

#include "base/progress.h"
#include "formats/readoptions.h"

namespace velkaro {

template <typename Body>
void RunGuarded(TProgressRec& progress, TIEReadOptions& options, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        options.alphaMask.reset();
        progress.SetAborting();
    }
}

}  // namespace velkaro
