#include "document/radidarproc.h"

#include <array>

#include "document/radidarview.h"
#include "image/vazadirer.h"

namespace velkaro {

struct TRadidArProc::TUndoEntry {
    std::unique_ptr<TIEBitmap> snapshot;
    TIEUndoSource kind;
    std::string caption;
};

namespace {

// For each source format, the formats to convert to, best first (ieNone ends a row).
constexpr std::array<std::array<TIEPixelFormat, 7>, 11> kConversionPreference = {{
    /* ieNone   */ {},
    /* ie1g     */ {ie8g, ieGray16, ie32f, ie24RGB},
    /* ie8p     */ {ie24RGB, ieCMYK, ieRGB48, ieCIELab},
    /* ie8g     */ {ieGray16, ie32f, ie24RGB, ieCMYK, ieRGB48},
    /* ieGray16 */ {ie32f, ie8g, ieRGB48, ie24RGB, ieCMYK},
    /* ie24RGB  */ {ieCMYK, ieCIELab, ieRGB48, ie8p, ieGray16, ie8g},
    /* ie32f    */ {ieGray16, ie8g, ie24RGB, ieRGB48, ieCIELab},
    /* ieCMYK   */ {ie24RGB, ieRGB48, ieCIELab, ie8g},
    /* ieRGB48  */ {ie24RGB, ieCMYK, ieCIELab, ieGray16},
    /* ieCIELab */ {ie24RGB, ieCMYK, ieRGB48, ie8g},
    /* ieRGB32  */ {ie24RGB, ieCMYK, ieRGB48, ie8g},
}};

}  // namespace

TRadidArProc::TRadidArProc(TRadidArView* owner) : AutoUndo(owner != nullptr) {
    SetAttachedRadidAr(owner);
}

TRadidArProc::~TRadidArProc() = default;

void TRadidArProc::SetAttachedRadidAr(TRadidArView* view) {
    binding_.Attach(view);
}

void TRadidArProc::SetAttachedIEBitmap(TIEBitmap* bitmap) {
    binding_.UseBitmap(bitmap);
}

// --- the processing frame ----------------------------------------------------------------------

bool TRadidArProc::CheckPixelFormat(TIEPixelFormatSet accepted) {
    if (!IEBitmap()) return false;
    const TIEPixelFormat current = IEBitmap()->PixelFormat();
    if (accepted.Empty() || accepted.Contains(current)) return true;
    if (!AutoConvertFormat) return false;
    // A conversion the buffer cannot make leaves the old format; the operation must then not
    // run on rows it does not understand.
    const auto convertTo = [this](TIEPixelFormat target) {
        return IEBitmap()->SetPixelFormat(target) && IEBitmap()->PixelFormat() == target;
    };
    if (current < kConversionPreference.size()) {
        for (TIEPixelFormat candidate : kConversionPreference[current]) {
            if (candidate == ieNone) break;
            if (accepted.Contains(candidate)) return convertTo(candidate);
        }
    }
    for (int value = ieRGB32; value >= ieNone; --value) {
        if (accepted.Contains(value)) return convertTo(static_cast<TIEPixelFormat>(value));
    }
    return false;
}

bool TRadidArProc::OpenOperation(TIEPixelFormatSet accepted, const std::string& name,
                                 TIEWorkArea& area) {
    // The snapshot comes first so that it holds the picture as it was, unconverted.
    if (AutoUndo) SaveUndoWithCaption(name, ieuImage);
    if (!CheckPixelFormat(accepted)) return false;
    // A windowless document has no selection: the work area is the whole picture, in place.
    area = TIEWorkArea{0, 0, IEBitmap()->Width(), IEBitmap()->Height(), IEBitmap()};
    return true;
}

void TRadidArProc::CloseOperation(TIEWorkArea& area) {
    area.buffer = nullptr;
    RefreshAttached();
}

void TRadidArProc::RefreshAttached() {
    TRadidArView* view = binding_.View();
    if (!view) return;
    view->Update();
    view->ImageChanged();
}

void TRadidArProc::NotifyFinished() {
    if (OnProgress) OnProgress(this, 100);
    if (OnFinishWork) OnFinishWork(this);
}

void TRadidArProc::SaveUndoWithCaption(const std::string& caption, TIEUndoSource kind) {
    if (!CheckPixelFormat({})) return;
    if (IEBitmap()->Width() < 2 || IEBitmap()->Height() < 2 || UndoLimit <= 0) return;
    // Threshold 0 sends the copy to a temporary file, keeping memory for the work itself.
    auto snapshot = std::make_unique<TIEBitmap>();
    snapshot->SetStorageThreshold(0);
    snapshot->SetLocation(ieTempFile);
    snapshot->Assign(*IEBitmap());
    while (undo_.size() >= static_cast<std::size_t>(UndoLimit)) undo_.pop_front();
    undo_.push_back(std::make_unique<TUndoEntry>(TUndoEntry{std::move(snapshot), kind, caption}));
    if (OnSaveUndo) OnSaveUndo(this, kind);
}

// --- undo list ---------------------------------------------------------------------------------

const TIEBitmap& TRadidArProc::UndoBitmap(int32_t index) const {
    return *undo_.at(index)->snapshot;
}

const std::string& TRadidArProc::UndoCaption(int32_t index) const {
    return undo_.at(index)->caption;
}

TIEUndoSource TRadidArProc::UndoKind(int32_t index) const {
    return undo_.at(index)->kind;
}

void TRadidArProc::ClearUndo() {
    undo_.clear();
}

}  // namespace velkaro
