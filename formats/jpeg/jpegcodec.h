// The pieces every JPEG codec session shares: the error structure with its abort-flag
// reference and warning counter, the guarded call into the codec, and the source and
// destination managers over a TStream.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <string>
#include <vector>

#include <jpeglib.h>

#include "formats/streams.h"

namespace velkaro {

// libjpeg's error manager extended with what the codec error exit needs. The codec keeps a
// pointer to `pub`, so it must stay the first member.
struct TJpegErrorMgr {
    jpeg_error_mgr pub;
    bool* aborting = nullptr;     // the document's abort flag; may be null (errors ignored)
    int32_t warningCount = 0;     // codec warnings seen so far
    int32_t lastWarningCode = 0;  // message code of the last warning
    std::jmp_buf landing;         // where JpegCodecError returns to
};

// Installs the codec error exit and the warning counter in `errors` and returns the pointer
// the codec structures take as `err`.
jpeg_error_mgr* InitJpegErrors(TJpegErrorMgr& errors, bool* aborting);

// The message routine InitJpegErrors installs: counts warnings (level below 0) in the error
// structure and in the codec's own counter; trace messages are dropped, nothing is printed.
void CountJpegMessage(j_common_ptr cinfo, int msgLevel);

// The system's text for a codec error code, values filled in from the codec's parameters.
std::string JpegErrorText(const jpeg_error_mgr& errors);

// The codec error exit: sets the abort flag and, except for "too few scanlines" (which lets
// the codec go on), leaves the codec for the landing point of JpegCall.
void JpegCodecError(j_common_ptr cinfo);

// Runs `call` (one or more codec calls) and turns a codec error into EIEJpegException.
//
// Why setjmp: libjpeg is C and its frames may carry no unwind information, so a C++
// exception thrown from the error exit could not cross them safely. The error exit
// long-jumps back here instead, into this frame whose locals are all trivially
// destructible, and the exception is thrown only after the jump has landed. `call` must
// therefore create no object with a destructor; it should only call the codec.
template <typename Call>
void JpegCall(TJpegErrorMgr& errors, Call&& call);

// Raises EIEJpegException for the error the codec reported last.
[[noreturn]] void RaiseJpegError(const TJpegErrorMgr& errors);

template <typename Call>
void JpegCall(TJpegErrorMgr& errors, Call&& call) {
    if (setjmp(errors.landing) != 0) RaiseJpegError(errors);
    call();
}

// Source manager: reads the stream in 65,536-byte blocks; a stream that runs dry is ended
// with an EOI marker so the codec completes the picture from what it has.
struct TJpegSourceMgr {
    jpeg_source_mgr pub;  // first member: the codec casts back to this struct
    TStream* stream = nullptr;
    bool* aborting = nullptr;
    bool startOfFile = true;
    bool ranDry = false;  // the stream ended after its start: the codec now sees a made-up EOI
    std::vector<JOCTET> buffer;
};

void InstallJpegSource(j_decompress_ptr cinfo, TJpegSourceMgr& source, TStream& stream,
                       bool* aborting);

// Destination manager: flushes 65,536-byte blocks to the stream with one write each; a
// short write sets the abort flag and encoding goes on into the emptied buffer.
struct TJpegDestinationMgr {
    jpeg_destination_mgr pub;  // first member: the codec casts back to this struct
    TStream* stream = nullptr;
    bool* aborting = nullptr;
    std::vector<JOCTET> buffer;
};

void InstallJpegDestination(j_compress_ptr cinfo, TJpegDestinationMgr& destination, TStream& stream,
                            bool* aborting);

inline constexpr size_t kJpegCodecBufferSize = 65536;

// The codec's DCT method for the record's `JpegDctMethod` (integer slow is the default).
J_DCT_METHOD CodecDctMethod(uint8_t method);

}  // namespace velkaro
