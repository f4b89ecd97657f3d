/*
 * Walks a window's widget tree and reports each control whose value should be kept, together with
 * its kind. ClassifyControl tests a widget against the kinds in a fixed order, and the first match
 * wins. The walk goes down only through widgets of kind Other and through tab pages, so the parts
 * inside a classified control are never reported on their own. Widgets that are windows themselves
 * are skipped, and controls with no name or a "qt_" name are not reported.
 */
#include "tester/formcontrols.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include "tester/pathcombobox.h"

namespace velkaro {
namespace {

// A group box counts only if it has at least one child widget and every child widget is a radio
// button. Non-widget children such as layouts are ignored, and an empty group box is not a radio
// group.
bool IsRadioGroup(const QWidget* widget) {
    if (!qobject_cast<const QGroupBox*>(widget)) return false;
    bool anyRadio = false;
    for (const QObject* child : widget->children()) {
        if (!child->isWidgetType()) continue;
        if (!qobject_cast<const QRadioButton*>(child)) return false;
        anyRadio = true;
    }
    return anyRadio;
}

// Widgets Qt creates inside its own controls are named "qt_..."; unnamed widgets have no key.
bool HasStorableName(const QWidget* widget) {
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

void VisitWidget(QWidget* widget, const std::function<void(TControlKind, QWidget*)>& visit);

void VisitChildren(QWidget* parent, const std::function<void(TControlKind, QWidget*)>& visit) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Child windows, such as dialogs owned by the form, are not entered.
        if (widget && !widget->isWindow()) VisitWidget(widget, visit);
    }
}

void VisitWidget(QWidget* widget, const std::function<void(TControlKind, QWidget*)>& visit) {
    const TControlKind kind = ClassifyControl(widget);
    if (kind == TControlKind::Other) {
        VisitChildren(widget, visit);
        return;
    }
    // An unnamed control is not reported, but if it is a tab widget its pages are still walked.
    if (HasStorableName(widget)) visit(kind, widget);
    if (auto* pages = qobject_cast<QTabWidget*>(widget)) {
        // Tab pages are the only classified control that is entered. Each page is classified in
        // turn; a page of kind Other has its own children walked.
        for (int i = 0; i < pages->count(); ++i) VisitWidget(pages->widget(i), visit);
    }
}

}  // namespace

TControlKind ClassifyControl(const QWidget* widget) {
    if (qobject_cast<const QCheckBox*>(widget)) return TControlKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(widget)) return TControlKind::RadioButton;
    if (IsRadioGroup(widget)) return TControlKind::RadioGroup;
    if (qobject_cast<const QLineEdit*>(widget)) return TControlKind::Edit;
    if (qobject_cast<const QSpinBox*>(widget)) return TControlKind::SpinBox;
    if (qobject_cast<const QListWidget*>(widget)) return TControlKind::ListBox;
    // Tested before QComboBox, so a path combo box gets its own kind and is never stored.
    if (dynamic_cast<const TPathComboBox*>(widget)) return TControlKind::PathComboBox;
    if (qobject_cast<const QComboBox*>(widget)) return TControlKind::ComboBox;
    if (qobject_cast<const QTabWidget*>(widget)) return TControlKind::PageControl;
    if (qobject_cast<const QTreeView*>(widget) || qobject_cast<const QTableView*>(widget))
        return TControlKind::ListView;
    return TControlKind::Other;
}

// Starts from the window's children, so the window itself is never classified.
void ForEachStoredControl(QWidget* window,
                          const std::function<void(TControlKind, QWidget*)>& visit) {
    VisitChildren(window, visit);
}

}  // namespace velkaro
