// The progress record every loader, encoder and processing operation builds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/events.h"
#include "base/loadwarnings.h"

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

// Why a picture did not load, for the caller to tell the user.
enum class TLoadFailureKind : uint8_t {
    None,
    UnknownType,         // no reader for the file's name or content
    DamagedData,         // the data break the format's rules or end too early
    UnsupportedVariant,  // a sound file of a kind this reader does not decode
    TooLarge,            // refused for its declared size (the size refusal tells which limit)
    OutOfMemory,
};

struct TLoadFailure {
    TLoadFailureKind kind = TLoadFailureKind::None;
    std::string words;  // the reader's own words, when it has any ("unknown compression 7")
};

// The kind in words ("the data are damaged"), with the reader's words after a colon.
std::string DescribeLoadFailure(const TLoadFailure& failure);

struct TProgressRec {
    TIEProgressEvent fOnProgress;       // the worker's own report-progress operation
    void* Sender = nullptr;             // the IO or Proc object
    int32_t val = 0;                    // rows done so far
    int32_t lastPercent = -1;           // last value reported; reports go out only on change
    double per1 = 0;                    // 100 / total rows
    bool* Aborting = nullptr;           // the worker's abort flag
    TSizeRefusal* Refusal = nullptr;    // where a refusal for size is recorded; may be null
    TLoadFailure* Failure = nullptr;    // where a reader's reason is recorded; may be null
    TLoadWarnings* Warnings = nullptr;  // where a reader says what it tolerated; may be null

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
    // Stops the work in progress (a cancelled request, a failed encoding).
    void SetAborting() const {
        if (Aborting) *Aborting = true;
    }
    // How a reader reports a picture it cannot load: it raises nothing, sets the worker's flag
    // and says why. The first reason stays: later ones are consequences of it.
    void Fail(TLoadFailureKind kind = TLoadFailureKind::DamagedData,
              std::string_view words = {}) const {
        if (Failure && Failure->kind == TLoadFailureKind::None)
            *Failure = {kind, std::string(words)};
        SetAborting();
    }
    // How a reader reports damage it passed over or filled in while the picture still loads:
    // nothing stops, the caller learns what the picture lacks.
    void Warn(TLoadWarningKind kind, std::string_view words = {}) const {
        if (Warnings) Warnings->Add(kind, words);
    }
    // The file ended after `done` of `total` rows; the rest were filled with `fill`.
    void WarnEndsEarly(int64_t done, int64_t total, TMissingRows where,
                       std::string_view fill) const {
        if (done < total)
            Warn(TLoadWarningKind::EndsEarly, MissingRowsWords(total - done, total, where, fill));
    }
    // A picture refused for its declared size: the caller learns why, the reader stops.
    void Refuse(TSizeRefusal refusal) const {
        if (Refusal) *Refusal = refusal;
        Fail(TLoadFailureKind::TooLarge);
    }
};

}  // namespace velkaro
