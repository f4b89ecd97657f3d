#include "formats/heif/heiflibrary.h"

#include "formats/toolkit/sharedlibrary.h"

namespace velkaro::heiflib {

#define VELKARO_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
VELKARO_HEIF_FUNCTIONS(VELKARO_DEFINE_POINTER)
#undef VELKARO_DEFINE_POINTER

}  // namespace velkaro::heiflib

namespace velkaro {

bool LoadHeifLibrary() {
    // A function-local static: bound once, before any thread can race to it.
    static const bool loaded = [] {
        static const TSharedLibrary library({"libheif.so.1"});
        bool bound = library.Loaded();
#define VELKARO_BIND_POINTER(name) bound = library.Bind(#name, heiflib::name) && bound;
        VELKARO_HEIF_FUNCTIONS(VELKARO_BIND_POINTER)
#undef VELKARO_BIND_POINTER
        // libheif registers its decoders here; kept for the life of the process.
        return bound && heiflib::heif_init(nullptr).code == heif_error_Ok;
    }();
    return loaded;
}

}  // namespace velkaro
