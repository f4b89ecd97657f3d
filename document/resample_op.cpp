// The processor's resampling operations.
#include <new>
#include <string>

#include "document/radidarproc.h"
#include "image/vazadirer.h"
#include "processing/resample.h"

namespace velkaro {

void TRadidArProc::ResampleInto(TIEBitmap& target, int32_t newWidth, int32_t newHeight,
                                TResampleFilter filter) {
    TIEBitmap* image = IEBitmap();
    if (image == nullptr) return;
    const std::optional<TResampleSize> size =
        ResampleTargetSize(image->Width(), image->Height(), newWidth, newHeight);
    if (!size) return;
    // The buffer reports a failed allocation by its result; here it is an out-of-memory
    // condition, so the caller's picture stays as it was.
    if (!target.Allocate(size->width, size->height, image->PixelFormat())) throw std::bad_alloc();
    ResampleBitmap(*image, target, filter, this, OnProgress);
    NotifyFinished();
}

void TRadidArProc::Resample(int32_t newWidth, int32_t newHeight, TResampleFilter filter) {
    if (!CheckPixelFormat({})) return;
    TIEBitmap* image = IEBitmap();
    if (image->Width() == 0 || image->Height() == 0) return;
    if (AutoUndo) {
        SaveUndoWithCaption(
            "Resample " + std::to_string(newWidth) + "," + std::to_string(newHeight), ieuImage);
    }
    TIEBitmap resampled;
    ResampleInto(resampled, newWidth, newHeight, filter);
    // Two negative sizes leave nothing to take over; the picture must not be emptied.
    if (!resampled.IsEmpty()) image->Assign(resampled);
    RefreshAttached();
    NotifyFinished();
}

}  // namespace velkaro
