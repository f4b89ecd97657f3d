// The processor's sharpening operation.
#include <algorithm>
#include <functional>

#include "image/vazadirer.h"
#include "processing/radidarproc.h"
#include "processing/sharpen.h"

namespace velkaro {

void TRadidArProc::Sharpen(int32_t intensity, int32_t neighbourhood) {
    TIEWorkArea area;
    if (!OpenOperation({ie24RGB}, "Sharpen", area)) return;
    const int32_t yEnd = std::min(area.y2, area.buffer->Height()) - 1;
    // Maps rows done to a percentage. With y1 0 and y2 equal to a buffer height of 100, yEnd is 99
    // and factor is 100 / 99.5, so the 100th row reports 100 (100.5 truncated) and the 99th
    // reports 99.
    const double factor = 100.0 / (yEnd - area.y1 + 0.5);
    std::function<void(int32_t)> rowDone;
    // Without a progress handler, rowDone stays empty and SharpenBitmap gets no per-row callback.
    if (OnProgress) {
        rowDone = [this, factor](int32_t rowsDone) {
            OnProgress(this, static_cast<int32_t>(rowsDone * factor));
        };
    }
    SharpenBitmap(*area.buffer, area.x1, area.y1, area.x2, area.y2, intensity, neighbourhood,
                  rowDone);
    CloseOperation(area);
    NotifyFinished();
}

}  // namespace velkaro
