// libjxl, loaded when a JPEG XL picture is first read: with the vector library under it, it
// costs every process that links it milliseconds at start. Each function the reader calls is
// a pointer of the same name in namespace jxllib, bound by LoadJxlLibrary.
#pragma once

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#define VELKARO_JXL_FUNCTIONS(X)          \
    X(JxlDecoderCreate)                   \
    X(JxlDecoderDestroy)                  \
    X(JxlDecoderSubscribeEvents)          \
    X(JxlDecoderSetInput)                 \
    X(JxlDecoderCloseInput)               \
    X(JxlDecoderReleaseInput)             \
    X(JxlDecoderProcessInput)             \
    X(JxlDecoderGetBasicInfo)             \
    X(JxlDecoderGetColorAsEncodedProfile) \
    X(JxlDecoderGetICCProfileSize)        \
    X(JxlDecoderGetColorAsICCProfile)     \
    X(JxlDecoderSetImageOutBuffer)        \
    X(JxlDecoderSetParallelRunner)        \
    X(JxlDecoderSetDecompressBoxes)       \
    X(JxlDecoderSetBoxBuffer)             \
    X(JxlDecoderReleaseBoxBuffer)         \
    X(JxlDecoderGetBoxType)

#define VELKARO_JXL_THREADS_FUNCTIONS(X) \
    X(JxlThreadParallelRunnerCreate)     \
    X(JxlThreadParallelRunnerDestroy)    \
    X(JxlThreadParallelRunner)

namespace velkaro::jxllib {

#define VELKARO_DECLARE_POINTER(name) extern decltype(&::name) name;
VELKARO_JXL_FUNCTIONS(VELKARO_DECLARE_POINTER)
VELKARO_JXL_THREADS_FUNCTIONS(VELKARO_DECLARE_POINTER)
#undef VELKARO_DECLARE_POINTER

}  // namespace velkaro::jxllib

namespace velkaro {

// Loads libjxl and libjxl_threads and binds every pointer, once per process; false when a
// library or one of its functions is missing (the pictures then do not load).
bool LoadJxlLibrary();

}  // namespace velkaro
