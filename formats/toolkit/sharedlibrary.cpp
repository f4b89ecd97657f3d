#include "formats/toolkit/sharedlibrary.h"

#include <dlfcn.h>

namespace velkaro {

TSharedLibrary::TSharedLibrary(std::initializer_list<const char*> fileNames) {
    for (const char* fileName : fileNames) {
        // Bound now, so that a missing function shows at load rather than at a call.
        handle_ = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) return;
    }
}

void* TSharedLibrary::Address(const char* symbol) const {
    return handle_ != nullptr ? ::dlsym(handle_, symbol) : nullptr;
}

}  // namespace velkaro
