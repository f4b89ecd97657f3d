#include "formats/jpeg/jpegwarnings.h"

#include <jerror.h>

#include <string>

namespace velkaro {
namespace {

// What the codec's zero-filled blocks look like for the scan being read: missing first data of
// the first component leave grey, of the other components no colour, and missing later scans of
// a progressive picture leave it blurred.
const char* FillOfScan(const jpeg_decompress_struct& cinfo) {
    const bool firstData = !cinfo.progressive_mode || (cinfo.Ss == 0 && cinfo.Ah == 0);
    if (!firstData) return "blurred";
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        if (cinfo.cur_comp_info[i] && cinfo.cur_comp_info[i]->component_index == 0) return "grey";
    }
    return "without colour";
}

bool IsRestartMarker(int marker) {
    return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
}

// A scan's data ended before the scan did: at the file's end, at a restart marker (the codec
// resumes after it) or at another marker (the rest of the scan is lost).
void SayDataBreak(const jpeg_decompress_struct& cinfo, const TJpegWarningContext& context) {
    const std::string fill = FillOfScan(cinfo);
    if (IsRestartMarker(cinfo.unread_marker) && !context.source->ranDry) {
        context.progress->Warn(TLoadWarningKind::DamagedData, "a band of the picture is " + fill);
        return;
    }
    const int64_t total = cinfo.total_iMCU_rows;
    const std::string missing =
        MissingRowsWords(total - cinfo.input_iMCU_row, total, TMissingRows::Lower, fill);
    context.progress->Warn(
        context.source->ranDry ? TLoadWarningKind::EndsEarly : TLoadWarningKind::DamagedData,
        missing);
}

void Say(const jpeg_decompress_struct& cinfo, int code, const TJpegWarningContext& context) {
    switch (code) {
        case JWRN_HIT_MARKER:
            return SayDataBreak(cinfo, context);
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
            return context.progress->Warn(TLoadWarningKind::DamagedData,
                                          "some blocks of the picture may look wrong");
        case JWRN_ADOBE_XFORM:
            return context.progress->Warn(TLoadWarningKind::DamagedData,
                                          "the colour transform it names is unknown, so the "
                                          "colours may be wrong");
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_NOT_SEQUENTIAL:
            return context.progress->Warn(TLoadWarningKind::DamagedData,
                                          "its scans break the format's rules, so the picture "
                                          "may look wrong");
        default:
            // Stray bytes between segments, an unknown JFIF revision: the picture is whole.
            return;
    }
}

void SayMessage(j_common_ptr cinfo, int msgLevel) {
    CountJpegMessage(cinfo, msgLevel);
    const auto* context = static_cast<const TJpegWarningContext*>(cinfo->client_data);
    if (msgLevel >= 0 || !cinfo->is_decompressor || !context || !context->progress->Warnings)
        return;
    // No exception may cross the codec's C frames; a warning lost to memory is no harm.
    try {
        Say(*reinterpret_cast<j_decompress_ptr>(cinfo), cinfo->err->msg_code, *context);
    } catch (...) {
    }
}

}  // namespace

void SayJpegWarnings(jpeg_decompress_struct& cinfo, TJpegWarningContext& context) {
    cinfo.client_data = &context;
    cinfo.err->emit_message = SayMessage;
}

}  // namespace velkaro
