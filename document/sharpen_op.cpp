// The processor's sharpening operation.
#include <algorithm>
#include <functional>

#include "document/radidarproc.h"
#include "image/vazadirer.h"
#include "processing/sharpen.h"

namespace velkaro {

void TRadidArProc::Sharpen(int32_t intensity, int32_t neighbourhood) {
    TIEWorkArea area;
    if (!OpenOperation({ie24RGB}, "Sharpen", area)) return;
    const int32_t yEnd = std::min(area.y2, area.buffer->Height()) - 1;
    const double factor = 100.0 / (yEnd - area.y1 + 0.5);
    std::function<void(int32_t)> rowDone;
    if (OnProgress) {
        rowDone = [this, factor](int32_t rowsDone) {
            // The factor overshoots on the last rows of small pictures; a percentage stays
            // within 100.
            OnProgress(this, std::min(100, static_cast<int32_t>(rowsDone * factor)));
        };
    }
    SharpenBitmap(*area.buffer, area.x1, area.y1, area.x2, area.y2, intensity, neighbourhood,
                  rowDone);
    CloseOperation(area);
    NotifyFinished();
}

}  // namespace velkaro
