// The resampling engines behind ResampleBitmap, one per family. Each takes a source and a
// target already allocated at the new size, and reaches rows only through ScanRow, one row
// of each buffer at a time.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "image/accessguard.h"
#include "image/vazadirer.h"
#include "processing/resample_kernels.h"

namespace velkaro {

// Copy of source pixel (trunc(i × srcW/dstW), trunc(r × srcH/dstH)), any pixel format; the
// palette goes along.
void ResampleNearest(TIEBitmap& source, TIEBitmap& target, TProgressRec progress);

// Separable filter with integer weights. ie24RGB into ie24RGB (with progress), ie8g into
// ie8g, ie1g into a grey ie24RGB target.
void ResampleFiltered(TIEBitmap& source, TIEBitmap& target, const TResampleKernel& kernel,
                      TProgressRec progress);

// Fixed-point linear interpolation when enlarging, box average when reducing, per axis;
// ie24RGB or ie8g, target in the source's format.
void ResampleFixedPoint(TIEBitmap& source, TIEBitmap& target);

// ie1g source: a copy (staying ie1g) at the same size, otherwise linear on bits read as 0 or
// 255, or a box average when both axes reduce; the target becomes grey ie24RGB.
void ResampleBitsLinearOrBox(TIEBitmap& source, TIEBitmap& target);

// ie24RGB or ie1g source into an ie1g target; black wins (whiteWins false) or white wins.
void ResampleProjection(TIEBitmap& source, TIEBitmap& target, bool whiteWins);

// Area-weighted average (interpolated samples along enlarging axes) for ie24RGB, ie8g,
// ieRGB48 and ieGray16.
void ResampleAreaIntegrating(TIEBitmap& source, TIEBitmap& target, bool bicubic);

}  // namespace velkaro
