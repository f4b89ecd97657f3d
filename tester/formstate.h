// Keeping a window's field values between runs: each input control's value is stored in the
// settings file under the control's name, in a section named after the window.
#pragma once

#include <QString>

class QWidget;

namespace velkaro {

// Entries an editable combo box keeps as its history (keys Name-000 to Name-019).
inline constexpr int kHistorySize = 20;

// Restores the controls of `window` from the settings file; a missing value leaves the
// control as it is.
void LoadFormState(QWidget* window, const QString& section);

// Stores the controls of `window`. A refused write raises EIniFileException; the controls
// after the failing one are then not stored.
void SaveFormState(QWidget* window, const QString& section);

}  // namespace velkaro
