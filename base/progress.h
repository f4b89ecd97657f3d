// The progress record every loader, encoder and processing operation builds.
#pragma once

#include <cstdint>

#include "base/events.h"

namespace velkaro {

// Why a reader refused a picture before allocating it.
enum class TSizeRefusalKind : uint8_t {
    None,
    OverPixelCeiling,  // more pixels than the process-wide ceiling allows
    BeyondFileData,    // more pixels than the file's bytes could hold
};

struct TSizeRefusal {
    TSizeRefusalKind kind = TSizeRefusalKind::None;
    int64_t pixels = 0;  // the pixel count the file declared
};

struct TProgressRec {
    TIEProgressEvent fOnProgress;     // the worker's own report-progress operation
    void* Sender = nullptr;           // the IO or Proc object
    int32_t val = 0;                  // rows done so far
    int32_t lastPercent = -1;         // last value reported; reports go out only on change
    double per1 = 0;                  // 100 / total rows
    bool* Aborting = nullptr;         // the worker's abort flag
    TSizeRefusal* Refusal = nullptr;  // where a refusal for size is recorded; may be null

    // Reports Trunc(rows × per1) when it differs from the last report.
    void Report(int64_t rows) {
        ReportPercent(static_cast<int32_t>(static_cast<double>(rows) * per1));
    }
    // Passes `percent` on when it differs from the last report.
    void ReportPercent(int32_t percent) {
        if (percent != lastPercent) {
            lastPercent = percent;
            if (fOnProgress) fOnProgress(Sender, percent);
        }
    }
    bool IsAborting() const { return Aborting && *Aborting; }
    // How a reader reports bad data: it raises nothing and sets the worker's flag.
    void SetAborting() const {
        if (Aborting) *Aborting = true;
    }
    // A picture refused for its declared size: the caller learns why, the reader stops.
    void Refuse(TSizeRefusal refusal) const {
        if (Refusal) *Refusal = refusal;
        SetAborting();
    }
};

}  // namespace velkaro
