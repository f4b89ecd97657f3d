// Rows of interleaved R,G,B or R,G,B,A samples, as decoding libraries hand them out, on their way
// to the caller's row stream or to the buffer (B,G,R) and the alpha mask.
#pragma once

#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "formats/readoptions.h"

namespace velkaro {

class TIEBitmap;
class TIEMask;

// `channels` is 3 or 4; `alpha` may be null, and takes 255 (opaque) from 3 channels.
void SplitRgbRow(const uint8_t* samples, int channels, int32_t width, uint8_t* bgr, uint8_t* alpha);
// Samples of `bitDepth` bits (9..16) in 16-bit units of the machine's byte order, at any
// address, keep their high 8 bits, the way 16-bit PNG samples are reduced.
void SplitDeepRgbRow(const uint8_t* samples, int channels, int bitDepth, int32_t width,
                     uint8_t* bgr, uint8_t* alpha);

class TRgbRowTarget {
  public:
    TRgbRowTarget(TIEBitmap& bitmap, TIEReadOptions& options, TProgressRec& progress);

    // Readies a width × height picture. Its rows go to options.rowStream when `mayStream`, one
    // is offered, there is no alpha to hand back and the stream takes them; else into the
    // buffer (ie24RGB, black) and, with `alpha` and unless options.ignoreAlpha, into a mask
    // that starts as `uncoveredAlpha` everywhere. False when the memory cannot be had.
    bool Begin(int32_t width, int32_t height, bool alpha, bool mayStream,
               uint8_t uncoveredAlpha = 255);
    bool Streaming() const { return streaming_; }

    // `count` pixels of picture row y from column x on (the whole row when streaming). Rows
    // must come in order when streaming.
    void PutRow(int32_t y, int32_t x, int32_t count, const uint8_t* samples, int channels);
    void PutDeepRow(int32_t y, int32_t x, int32_t count, const uint8_t* samples, int channels,
                    int bitDepth);
    // The same for opaque pixels already in B,G,R order, as some libraries can hand them out.
    void PutBgrRow(int32_t y, int32_t x, int32_t count, const uint8_t* bgr);
    // Reports `rows` rows done; true when the reader is to stop.
    bool Progress(int64_t rows);
    // Settles the mask (a mask that stayed fully opaque is dropped) and releases the rows.
    void Finish();

  private:
    template <typename Split>
    void Put(int32_t y, int32_t x, int32_t count, Split&& split);

    TIEBitmap& bitmap_;
    TIEReadOptions& options_;
    TProgressRec& progress_;
    TIEMask* mask_ = nullptr;
    bool streaming_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> streamRow_;
};

}  // namespace velkaro
