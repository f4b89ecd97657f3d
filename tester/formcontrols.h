// Finding the input controls of a window: which kind each one is, and the order in which
// the window's field values are stored.
#pragma once

#include <functional>

class QWidget;

namespace velkaro {

// The kinds of control whose value is kept, in the order a control is tested against them;
// a control counts as the first kind it belongs to.
enum class TControlKind {
    CheckBox,      // QCheckBox
    RadioButton,   // QRadioButton
    RadioGroup,    // QGroupBox whose child widgets are all radio buttons
    Edit,          // QLineEdit, with or without an input mask
    SpinBox,       // QSpinBox
    ListBox,       // QListWidget
    PathComboBox,  // TPathComboBox: never stored
    ComboBox,      // QComboBox: a fixed list, or an editable history box
    PageControl,   // QTabWidget
    ListView,      // QTreeView or QTableView: its column widths
    Other,         // labels, buttons, containers: not stored
};

TControlKind ClassifyControl(const QWidget* widget);

// Calls `visit` for every named control of `window` whose kind is stored, in creation order,
// looking inside containers and tab pages. Controls that make up another control (a spin box's
// editor, a radio group's buttons) and windows of their own (dialogs) are not visited.
void ForEachStoredControl(QWidget* window,
                          const std::function<void(TControlKind, QWidget*)>& visit);

}  // namespace velkaro
