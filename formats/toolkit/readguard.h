// The one way out of a reader built on a library: whatever its body raises (memory running
// out, a stream that fails, the library's own exception) ends as a failure with its reason,
// with no alpha handed out.
#pragma once

#include <exception>
#include <new>

#include "base/progress.h"
#include "formats/readoptions.h"

namespace velkaro {

template <typename Body>
void RunGuarded(TProgressRec& progress, TIEReadOptions& options, Body&& body) noexcept {
    try {
        body();
    } catch (const std::bad_alloc&) {
        options.alphaMask.reset();
        progress.Fail(TLoadFailureKind::OutOfMemory);
    } catch (const std::exception& error) {
        options.alphaMask.reset();
        progress.Fail(TLoadFailureKind::DamagedData, error.what());
    } catch (...) {
        options.alphaMask.reset();
        progress.Fail();
    }
}

}  // namespace velkaro
