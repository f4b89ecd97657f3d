// One picture encoded at many qualities, as a size search does. The stages that do not
// depend on the quality (colour conversion, down-sampling, forward DCT) run once; each
// quality then only quantises and entropy-codes. Every file is byte for byte the one
// SaveJpeg writes for the same picture, record and quality.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/progress.h"
#include "formats/jpeg/jpegforward.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

class TJpegQualityTrials {
  public:
    // Prepares the record's metadata as SaveJpeg does and transforms the picture when its
    // settings allow (else each quality is encoded from the rows). `bitmap` and `params`
    // must outlive this object and keep their pixels and settings.
    TJpegQualityTrials(TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress);
    ~TJpegQualityTrials();

    // Writes the file for `quality` at the stream's position and leaves `quality` in the
    // record. Failures as WriteJpeg's: *progress.Aborting set, codec errors raised.
    void Encode(int32_t quality, TStream& stream, TProgressRec& progress);

    // True when the quality-independent stages were done once.
    bool Transformed() const { return blocks_.has_value(); }

  private:
    void EncodeBlocks(TStream& stream, TProgressRec& progress);

    TIEBitmap& bitmap_;
    TIOParamsVals& params_;
    std::unique_ptr<TIEBitmap> copy_;  // the picture as B,G,R rows when it was not already
    TIEBitmap* source_ = nullptr;
    std::optional<std::vector<TJpegDctComponent>> blocks_;
};

}  // namespace velkaro
