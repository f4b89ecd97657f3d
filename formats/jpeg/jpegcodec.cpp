/*
 * Connects the libjpeg codec to the program's streams and error handling. InitJpegErrors installs
 * hooks that count warnings, drop printed messages and, on a fatal error, set the caller's abort
 * flag and longjmp to the manager's landing; RaiseJpegError then turns the codec's code into an
 * EIEJpegException whose text JpegErrorText builds from the table below. The source and
 * destination managers move bytes between a TStream and a buffer of kJpegCodecBufferSize bytes,
 * turning stream exceptions and short reads or writes into the abort flag or an end-of-image
 * marker, so no C++ exception passes through the codec. The install functions must run before the
 * codec reads or writes, and the manager objects must outlive that use.
 */
#include "formats/jpeg/jpegcodec.h"

#include <jerror.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/errors.h"
#include "formats/jpegoptions.h"

namespace velkaro {
namespace {

// Indexed by the codec's error code; '?' marks where the codec's value goes, and a "0x?"
// takes it in hexadecimal.
constexpr std::array<const char*, 73> kJpegErrorTexts = {
    "Bogus message code ?",
    "Sorry, there are legal restrictions on arithmetic coding",
    "ALIGN_TYPE is wrong, please fix",
    "MAX_ALLOC_CHUNK is wrong, please fix",
    "Bogus buffer control mode",
    "Invalid component ID ? in SOS",
    "DCT coefficient out of range",
    "IDCT output block size ? not supported",
    "Bogus Huffman table definition",
    "Bogus input colorspace",
    "Bogus JPEG colorspace",
    "Bogus marker length",
    "Wrong JPEG library version: library is ?, caller expects ?",
    "Sampling factors too large for interleaved scan",
    "Invalid memory pool code ?",
    "Unsupported JPEG data precision ?",
    "Invalid progressive parameters Ss=? Se=? Ah=? Al=?",
    "Invalid progressive parameters at scan script entry ?",
    "Bogus sampling factors",
    "Invalid scan script at entry ?",
    "Improper call to JPEG library in state ?",
    "JPEG parameter struct mismatch: library thinks size is ?, caller expects ?",
    "Bogus virtual array access",
    "Buffer passed to JPEG library is too small",
    "Suspension not allowed here",
    "CCIR601 sampling not implemented yet",
    "Too many color components: ?, max ?",
    "Unsupported color conversion request",
    "Bogus DAC index ?",
    "Bogus DAC value 0x?",
    "Bogus DHT index ?",
    "Bogus DQT index ?",
    "Empty JPEG image (DNL not supported)",
    "Read from EMS failed",
    "Write to EMS failed",
    "Didn't expect more than one scan",
    "Input file read error",
    "Output file write error --- out of disk space?",
    "Fractional sampling not implemented yet",
    "Huffman code size table overflow",
    "Missing Huffman code table entry",
    "Maximum supported image dimension is ? pixels",
    "Empty input file",
    "Premature end of input file",
    "Cannot transcode due to multiple use of quantization table ?",
    "Scan script does not transmit all data",
    "Invalid color quantization mode change",
    "Not implemented yet",
    "Requested feature was omitted at compile time",
    "Backing store not supported",
    "Huffman table was not defined",
    "JPEG datastream contains no image",
    "Quantization table was not defined",
    "Not a JPEG file: starts with ?",
    "Insufficient memory (case ?)",
    "Cannot quantize more than ? color components",
    "Cannot quantize to fewer than ? colors",
    "Cannot quantize to more than ? colors",
    "Invalid JPEG file structure: two SOF markers",
    "Invalid JPEG file structure: missing SOS marker",
    "Unsupported JPEG process: SOF type ?",
    "Invalid JPEG file structure: two SOI markers",
    "Invalid JPEG file structure: SOS before SOF",
    "Failed to create temporary file ?",
    "Read failed on temporary file",
    "Seek failed on temporary file",
    "Write failed on temporary file --- out of disk space?",
    "Application transferred too few scanlines",
    "Unsupported marker type ?",
    "Virtual array controller messed up",
    "Image too wide for this implementation",
    "Read from XMS failed",
    "Write to XMS failed",
};

// Installed as output_message, so the codec prints nothing; messages are only counted.
void DiscardJpegMessage(j_common_ptr) {}

// The temporary-file error carries a text parameter; the hexadecimal forms take the
// codec's integer.
std::string FormatJpegValue(const jpeg_error_mgr& errors, int index, bool hex) {
    // msg_parm holds either eight integers or a text; only the temporary-file error uses the text,
    // and at most JMSG_STR_PARM_MAX bytes of it are read.
    if (errors.msg_code == JERR_TFILE_CREATE) {
        return std::string(errors.msg_parm.s, strnlen(errors.msg_parm.s, JMSG_STR_PARM_MAX));
    }
    char text[16];
    // Sixteen characters hold any 32-bit integer in decimal or hexadecimal.
    std::snprintf(text, sizeof text, hex ? "%x" : "%d", errors.msg_parm.i[index]);
    return text;
}

}  // namespace

void CountJpegMessage(j_common_ptr cinfo, int msgLevel) {
    // libjpeg passes negative levels for warnings and non-negative ones for trace messages, which
    // are ignored here.
    if (msgLevel < 0) {
        auto* errors = reinterpret_cast<TJpegErrorMgr*>(cinfo->err);
        ++errors->warningCount;
        // Only the most recent warning code is kept; num_warnings is raised as libjpeg's own
        // emit_message does for warnings.
        errors->lastWarningCode = cinfo->err->msg_code;
        ++cinfo->err->num_warnings;
    }
}

jpeg_error_mgr* InitJpegErrors(TJpegErrorMgr& errors, bool* aborting) {
    // jpeg_std_error fills every hook and resets the codec's counters; three hooks are then
    // replaced.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegCodecError;
    errors.pub.emit_message = CountJpegMessage;
    errors.pub.output_message = DiscardJpegMessage;
    // aborting may be null; every place that sets it checks first.
    errors.aborting = aborting;
    errors.warningCount = 0;
    errors.lastWarningCode = 0;
    return &errors.pub;
}

std::string JpegErrorText(const jpeg_error_mgr& errors) {
    const int code = errors.msg_code;
    // A code outside the table gives "Corrupted" rather than an out-of-range read.
    if (code < 0 || code >= static_cast<int>(kJpegErrorTexts.size())) return "Corrupted";
    std::string text;
    int valueIndex = 0;
    for (const char* p = kJpegErrorTexts[code]; *p; ++p) {
        // "?" at the end of the out-of-disk-space text is punctuation, not a value.
        const bool isValue = *p == '?' && code != JERR_FILE_WRITE && code != JERR_TFILE_WRITE;
        if (!isValue) {
            text += *p;
            continue;
        }
        // Example: for "Bogus DAC value 0x?" the text before the mark ends in "0x", so i[0] = 26
        // is written as "1a".
        const bool hex = text.size() >= 2 && text.compare(text.size() - 2, 2, "0x") == 0;
        // Marks take msg_parm.i[0], i[1] and so on in order; the index stops at 7, the last of the
        // eight integers.
        text += FormatJpegValue(errors, std::min(valueIndex++, 7), hex);
    }
    return text;
}

void JpegCodecError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<TJpegErrorMgr*>(cinfo->err);
    // The flag is set before any jump, so the caller sees the failure even on the path that
    // returns.
    if (errors->aborting) *errors->aborting = true;
    // Too little data returns without jumping, so the codec call that raised it carries on.
    if (cinfo->err->msg_code == JERR_TOO_LITTLE_DATA) return;
    // The landing must have been set with setjmp in a frame that is still active when the codec is
    // called.
    std::longjmp(errors->landing, 1);
}

void RaiseJpegError(const TJpegErrorMgr& errors) {
    // Reads the code and parameters the last fatal error left in the manager.
    throw EIEJpegException(JpegErrorText(errors.pub), errors.pub.msg_code);
}

// ---- source manager ----

namespace {

TJpegSourceMgr& SourceOf(j_decompress_ptr cinfo) {
    return *reinterpret_cast<TJpegSourceMgr*>(cinfo->src);
}

// A stream that throws while reading counts as one that has run dry: the codec must not
// see a C++ exception, and the decoder reports bad input through the abort flag anyway.
int64_t ReadIgnoringErrors(TStream& stream, void* buffer, int64_t count) {
    try {
        return stream.Read(buffer, count);
    } catch (...) {
        return 0;
    }
}

void InitSource(j_decompress_ptr cinfo) {
    // The codec calls this as it starts reading a header, so an empty read right after counts as
    // empty input, not a truncated one.
    SourceOf(cinfo).startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    TJpegSourceMgr& source = SourceOf(cinfo);
    int64_t count = ReadIgnoringErrors(*source.stream, source.buffer.data(),
                                       static_cast<int64_t>(source.buffer.size()));
    // With no bytes, a fake end-of-image marker is handed over so the decoder finishes instead of
    // waiting for more.
    if (count <= 0) {
        // Nothing at all at the start marks the input as bad; running out later only sets ranDry.
        if (source.startOfFile && source.aborting) *source.aborting = true;
        if (!source.startOfFile) source.ranDry = true;
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        count = 2;
    }
    source.pub.next_input_byte = source.buffer.data();
    source.pub.bytes_in_buffer = static_cast<size_t>(count);
    source.startOfFile = false;
    // Always reports data, so the codec never suspends.
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    TJpegSourceMgr& source = SourceOf(cinfo);
    if (count <= 0) return;
    // Example: skipping 300 with 100 buffered drops those 100, refills, and then advances 200 into
    // the new block.
    while (count > static_cast<long>(source.pub.bytes_in_buffer)) {
        count -= static_cast<long>(source.pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source.pub.next_input_byte += count;
    source.pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the buffer belongs to the manager.
void TermSource(j_decompress_ptr) {}

// ---- destination manager ----

TJpegDestinationMgr& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<TJpegDestinationMgr*>(cinfo->dest);
}

// Writes a block; a refusing or throwing stream sets the abort flag (a full disk is not a
// codec error, and the codec must not see a C++ exception).
void Flush(TJpegDestinationMgr& destination, size_t count) {
    if (count == 0) return;
    int64_t written = 0;
    try {
        written = destination.stream->Write(destination.buffer.data(), static_cast<int64_t>(count));
    } catch (...) {
        written = 0;
    }
    // A partial write counts as a failure; the rest of the block is not retried.
    if (written < static_cast<int64_t>(count) && destination.aborting) {
        *destination.aborting = true;
    }
}

// Hands the whole buffer back to the codec as free space.
void ResetOutput(TJpegDestinationMgr& destination) {
    destination.pub.next_output_byte = destination.buffer.data();
    destination.pub.free_in_buffer = destination.buffer.size();
}

void InitDestination(j_compress_ptr cinfo) {
    ResetOutput(DestinationOf(cinfo));
}

// The codec calls this only when the buffer is full, so the whole buffer is written, whatever
// free_in_buffer says.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    TJpegDestinationMgr& destination = DestinationOf(cinfo);
    Flush(destination, destination.buffer.size());
    ResetOutput(destination);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    TJpegDestinationMgr& destination = DestinationOf(cinfo);
    // At the end only the used part of the buffer is written.
    Flush(destination, destination.buffer.size() - destination.pub.free_in_buffer);
    ResetOutput(destination);
}

}  // namespace

void InstallJpegSource(j_decompress_ptr cinfo, TJpegSourceMgr& source, TStream& stream,
                       bool* aborting) {
    source.stream = &stream;
    source.aborting = aborting;
    source.startOfFile = true;
    source.ranDry = false;
    // A fresh buffer of kJpegCodecBufferSize bytes is set up on each install.
    source.buffer.assign(kJpegCodecBufferSize, 0);
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInputBuffer;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.pub.next_input_byte = nullptr;
    // With no bytes buffered, the codec's first read calls FillInputBuffer.
    source.pub.bytes_in_buffer = 0;
    // SourceOf casts cinfo->src back to the manager, so pub must sit at its start and the manager
    // must outlive decoding.
    cinfo->src = &source.pub;
}

void InstallJpegDestination(j_compress_ptr cinfo, TJpegDestinationMgr& destination, TStream& stream,
                            bool* aborting) {
    destination.stream = &stream;
    destination.aborting = aborting;
    destination.buffer.assign(kJpegCodecBufferSize, 0);
    destination.pub.init_destination = InitDestination;
    destination.pub.empty_output_buffer = EmptyOutputBuffer;
    destination.pub.term_destination = TermDestination;
    // DestinationOf casts this back the same way, so the manager must outlive encoding.
    cinfo->dest = &destination.pub;
}

// Any value other than the fast and float methods maps to JDCT_ISLOW, the record's default.
J_DCT_METHOD CodecDctMethod(uint8_t method) {
    switch (method) {
        case jdmIFast:
            return JDCT_IFAST;
        case jdmFloat:
            return JDCT_FLOAT;
        default:
            return JDCT_ISLOW;
    }
}

}  // namespace velkaro
