// A bound on the scans of a progressive JPEG, checked through the codec's progress monitor.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace velkaro {

// Real encoders write about ten scans; a few hundred bytes of scan headers without data can
// declare thousands, and the codec passes over every block of the picture for each one.
inline constexpr int kMaxJpegScans = 64;

// Makes the codec stop with an error once the input passes kMaxJpegScans scans. `monitor`
// must outlive the decompression.
void LimitJpegScans(j_decompress_ptr cinfo, jpeg_progress_mgr& monitor);

}  // namespace velkaro
