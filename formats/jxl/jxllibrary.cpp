/*
 * Defines one null function pointer for each listed libjxl and libjxl_threads function, and binds
 * them all from the two shared libraries on the first call of LoadJxlLibrary.
 */
#include "formats/jxl/jxllibrary.h"

#include "formats/toolkit/sharedlibrary.h"

namespace velkaro::jxllib {

#define VELKARO_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
VELKARO_JXL_FUNCTIONS(VELKARO_DEFINE_POINTER)
VELKARO_JXL_THREADS_FUNCTIONS(VELKARO_DEFINE_POINTER)
#undef VELKARO_DEFINE_POINTER

}  // namespace velkaro::jxllib

namespace velkaro {

bool LoadJxlLibrary() {
    // A function-local static: bound once, before any thread can race to it.
    static const bool loaded = [] {
        static const TSharedLibrary decoder({"libjxl.so.0.7"});
        static const TSharedLibrary threads({"libjxl_threads.so.0.7"});
        bool bound = decoder.Loaded() && threads.Loaded();
// Bind runs before the && test, so binding goes on after a failure and sets every pointer found,
// while one missing name makes the whole load false.
#define VELKARO_BIND_POINTER(name) bound = decoder.Bind(#name, jxllib::name) && bound;
        VELKARO_JXL_FUNCTIONS(VELKARO_BIND_POINTER)
#undef VELKARO_BIND_POINTER
#define VELKARO_BIND_POINTER(name) bound = threads.Bind(#name, jxllib::name) && bound;
        VELKARO_JXL_THREADS_FUNCTIONS(VELKARO_BIND_POINTER)
#undef VELKARO_BIND_POINTER
        return bound;
    }();
    return loaded;
}

}  // namespace velkaro
