#include "formats/toolkit/sharedlibrary.h"

#include "base/platform.h"

namespace velkaro {

TSharedLibrary::TSharedLibrary(std::initializer_list<const char*> fileNames) {
    for (const char* fileName : fileNames) {
        // Bound now, so that a missing function shows at load rather than at a call.
        handle_ = platform::LoadSharedLibrary(fileName);
        if (handle_ != nullptr) return;
    }
}

void* TSharedLibrary::Address(const char* symbol) const {
    return handle_ != nullptr ? platform::SharedLibraryFunction(handle_, symbol) : nullptr;
}

}  // namespace velkaro
