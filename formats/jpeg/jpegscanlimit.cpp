/*
 * Installs a progress monitor that ends decompression through the codec's error exit, as a
 * bad-progression error, once the scan number passes kMaxJpegScans.
 */
#include "formats/jpeg/jpegscanlimit.h"

#include <jerror.h>

namespace velkaro {

namespace {

void StopAfterTooManyScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans) return;
    cinfo->err->msg_code = JERR_BAD_PROGRESSION;
    (*cinfo->err->error_exit)(cinfo);
}

}  // namespace

void LimitJpegScans(j_decompress_ptr cinfo, jpeg_progress_mgr& monitor) {
    monitor.progress_monitor = StopAfterTooManyScans;
    cinfo->progress = &monitor;
}

}  // namespace velkaro
