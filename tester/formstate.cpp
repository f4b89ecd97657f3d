/*
 * Saves and restores the values of a window's input controls in the settings file, one key per
 * control under the control's object name. Load and save both walk the controls through
 * ForEachStoredControl, and each kind has a matching pair of encodings: check states as 1/0, radio
 * group, list and tab choices as indexes, texts as quoted strings, multi-select lists as a Y/N
 * string, editable combo boxes as numbered history keys, and list views as one width per column.
 * Each load passes the control's current value as the default, so a missing or unreadable key
 * leaves the control unchanged. Each write goes through TIniFile, which rereads and rewrites the
 * whole file.
 */
#include "tester/formstate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <cmath>

#include "tester/formcontrols.h"
#include "tester/settings.h"

namespace velkaro {
namespace {

// Column widths are designed for a 96 pixels-per-inch screen.
constexpr double kDesignPixelsPerInch = 96.0;

// Only direct children are counted, in creation order; the stored group index refers to this
// order.
QList<QRadioButton*> RadioButtonsOf(QWidget* group) {
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// Returns -1 when no button is checked.
int CheckedIndex(const QList<QRadioButton*>& buttons) {
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) return i;
    }
    return -1;
}

// A negative index leaves no button checked.
void SetCheckedIndex(const QList<QRadioButton*>& buttons, int index) {
    for (int i = 0; i < buttons.size(); ++i) {
        QRadioButton* button = buttons[i];
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);  // an exclusive button refuses to be unchecked
        button->setChecked(i == index);
        // Each button gets its own exclusivity setting back once its check state is set.
        button->setAutoExclusive(exclusive);
    }
}

// Single and no-selection lists are stored as one row number instead of flags.
bool IsMultiSelect(const QListWidget* list) {
    const auto mode = list->selectionMode();
    return mode == QAbstractItemView::MultiSelection ||
           mode == QAbstractItemView::ExtendedSelection ||
           mode == QAbstractItemView::ContiguousSelection;
}

// Row of the first selected index, or -1 when nothing is selected.
int SelectedRow(const QListWidget* list) {
    const auto selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// One character per item: three items with only the middle one selected give "NYN".
QString SelectionFlags(const QListWidget* list) {
    QString flags;
    for (int i = 0; i < list->count(); ++i)
        flags += list->item(i)->isSelected() ? QLatin1Char('Y') : QLatin1Char('N');
    return flags;
}

// Only '1', 'Y' and 'y' mean selected; any other character reads as not selected.
bool IsSelectedFlag(QChar flag) {
    return flag == QLatin1Char('1') || flag == QLatin1Char('Y') || flag == QLatin1Char('y');
}

// Any echo mode other than Normal (password, no echo, or password echo on edit) keeps the text out
// of the file.
bool ShowsPasswordCharacter(const QLineEdit* edit) {
    return edit->echoMode() != QLineEdit::Normal;
}

// Callers pass only widgets classified as ListView, so the view is either a tree view or a table
// view.
QHeaderView* ColumnHeader(QWidget* view) {
    if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
    return qobject_cast<QTableView*>(view)->horizontalHeader();
}

// Column 2 of "Files" gives the key "Files-2".
QString ColumnKey(const QString& name, int column) {
    return name + QLatin1Char('-') + QString::number(column);
}

// Zero-padded to three digits: position 7 of "Recent" gives "Recent-007".
QString HistoryKey(const QString& name, int position) {
    return name + QLatin1Char('-') + QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0'));
}

// First match ignoring case, or -1 when there is none.
int IndexIgnoringCase(const QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Falls back to 96 when the widget has no screen, which makes the load scale 1.
double ScreenPixelsPerInch(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    return screen ? screen->logicalDotsPerInchX() : kDesignPixelsPerInch;
}

// The current text goes to the top of the history, which keeps kHistorySize entries.
void PutTextOnTop(QComboBox* box) {
    const QString text = box->currentText();
    const int existing = IndexIgnoringCase(box, text);
    // New text is inserted at the top, and the list is then trimmed from the bottom to
    // kHistorySize entries. Text that is already present moves to the top with its stored
    // spelling: typing "b.JPG" when "B.jpg" exists puts "B.jpg" first.
    if (existing < 0) {
        box->insertItem(0, text);
        while (box->count() > kHistorySize) box->removeItem(box->count() - 1);
    } else if (existing > 0) {
        const QString item = box->itemText(existing);
        box->removeItem(existing);
        box->insertItem(0, item);
    }
    // Selecting index 0 makes the shown text the top entry, which may differ in case from what was
    // typed.
    box->setCurrentIndex(0);
}

// Entries are numbered without gaps (a duplicate is skipped, not left as a hole), and the key
// after the last one is removed, because loading stops at the first missing key.
void SaveHistory(TIniFile& ini, const QString& section, QComboBox* box) {
    PutTextOnTop(box);
    const QString name = box->objectName();
    int written = 0;
    for (int i = 0; i < box->count() && written < kHistorySize; ++i) {
        // An item that also occurs earlier, ignoring case, is skipped. Items "x", "X", "y" are
        // written as Name-000=x and Name-001=y, and Name-002 is deleted.
        if (IndexIgnoringCase(box, box->itemText(i)) != i) continue;
        WriteQuotedString(ini, section, HistoryKey(name, written++), box->itemText(i));
    }
    // Only the key right after the last written one is removed. Going from five saved entries to
    // three deletes Name-003 and leaves Name-004, which loading never reaches.
    if (written < kHistorySize) ini.DeleteKey(section, HistoryKey(name, written));
}

// Reads Name-000 upward and stops at the first missing key. Entries are appended after the
// designed items, and any entry already present, ignoring case, is skipped.
void LoadHistory(const TIniFile& ini, const QString& section, QComboBox* box) {
    const QString name = box->objectName();
    for (int i = 0; i < kHistorySize; ++i) {
        const auto item = ReadQuotedValue(ini, section, HistoryKey(name, i));
        if (!item) break;
        if (IndexIgnoringCase(box, *item) < 0) box->addItem(*item);
    }
    // The first item becomes current; this is the designed first item when the box already had
    // items.
    if (box->count() > 0) box->setCurrentIndex(0);
}

void SaveControl(TIniFile& ini, const QString& section, TControlKind kind, QWidget* widget) {
    const QString name = widget->objectName();
    switch (kind) {
        case TControlKind::CheckBox:
        case TControlKind::RadioButton:
            ini.WriteBool(section, name, static_cast<QAbstractButton*>(widget)->isChecked());
            break;
        case TControlKind::RadioGroup:
            // Stores -1 when no button is checked, which on load unchecks every button.
            ini.WriteInteger(section, name, CheckedIndex(RadioButtonsOf(widget)));
            break;
        case TControlKind::Edit: {
            const auto* edit = static_cast<QLineEdit*>(widget);
            // A hidden-text edit writes nothing, so a value stored for it earlier stays in the
            // file.
            if (!ShowsPasswordCharacter(edit)) WriteQuotedString(ini, section, name, edit->text());
            break;
        }
        case TControlKind::SpinBox:
            ini.WriteInteger(section, name, static_cast<QSpinBox*>(widget)->value());
            break;
        case TControlKind::ListBox: {
            const auto* list = static_cast<QListWidget*>(widget);
            if (IsMultiSelect(list))
                WriteQuotedString(ini, section, name, SelectionFlags(list));
            else
                ini.WriteInteger(section, name, SelectedRow(list));
            break;
        }
        case TControlKind::ComboBox: {
            auto* box = static_cast<QComboBox*>(widget);
            // An editable box stores its history under Name-000 and up, not under its own name; a
            // fixed-list box stores its current text.
            if (box->isEditable())
                SaveHistory(ini, section, box);
            else
                WriteQuotedString(ini, section, name, box->currentText());
            break;
        }
        case TControlKind::PageControl:
            // The index is stored even for a hidden tab; loading checks that the tab is visible.
            ini.WriteInteger(section, name, static_cast<QTabWidget*>(widget)->currentIndex());
            break;
        case TControlKind::ListView: {
            const QHeaderView* header = ColumnHeader(widget);
            for (int column = 0; column < header->count(); ++column)
                ini.WriteInteger(section, ColumnKey(name, column), header->sectionSize(column));
            break;
        }
        case TControlKind::PathComboBox:
        case TControlKind::Other:
            break;
    }
}

// Missing values keep the control as it is; in particular a fixed-list combo box and a tab
// widget keep their designed choice on the first run.
void LoadControl(const TIniFile& ini, const QString& section, TControlKind kind, QWidget* widget) {
    const QString name = widget->objectName();
    switch (kind) {
        case TControlKind::CheckBox:
        case TControlKind::RadioButton: {
            auto* button = static_cast<QAbstractButton*>(widget);
            // Any non-zero stored integer checks the button; text that is not a number keeps the
            // current state.
            button->setChecked(ini.ReadBool(section, name, button->isChecked()));
            break;
        }
        case TControlKind::RadioGroup: {
            const auto buttons = RadioButtonsOf(widget);
            // An index past the last button is ignored. Any negative index unchecks every button,
            // because SetCheckedIndex checks none.
            const int index = ini.ReadInteger(section, name, CheckedIndex(buttons));
            if (index < buttons.size()) SetCheckedIndex(buttons, index);
            break;
        }
        case TControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            edit->setText(ReadQuotedString(ini, section, name, edit->text()));
            break;
        }
        case TControlKind::SpinBox: {
            auto* spin = static_cast<QSpinBox*>(widget);
            spin->setValue(ini.ReadInteger(section, name, spin->value()));  // clamped to range
            break;
        }
        case TControlKind::ListBox: {
            auto* list = static_cast<QListWidget*>(widget);
            if (IsMultiSelect(list)) {
                const QString flags = ReadQuotedString(ini, section, name, QString());
                if (flags.size() != list->count()) break;  // the list changed since
                for (int i = 0; i < list->count(); ++i)
                    list->item(i)->setSelected(IsSelectedFlag(flags[i]));
            } else {
                const int row = ini.ReadInteger(section, name, SelectedRow(list));
                // A stored row past the end of the list is ignored.
                if (row < list->count()) list->setCurrentRow(row);
            }
            break;
        }
        case TControlKind::ComboBox: {
            auto* box = static_cast<QComboBox*>(widget);
            if (box->isEditable()) {
                LoadHistory(ini, section, box);
                break;
            }
            const QString text = ReadQuotedString(ini, section, name, box->currentText());
            // Empty text clears the choice. Text missing from the list also clears it, because
            // findText matches exactly and case-sensitively by default and returns -1.
            box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text));
            break;
        }
        case TControlKind::PageControl: {
            auto* pages = static_cast<QTabWidget*>(widget);
            const int index = ini.ReadInteger(section, name, pages->currentIndex());
            // Out-of-range and hidden tabs are ignored, so the designed page stays current.
            if (index >= 0 && index < pages->count() && pages->isTabVisible(index))
                pages->setCurrentIndex(index);
            break;
        }
        case TControlKind::ListView: {
            QHeaderView* header = ColumnHeader(widget);
            // At 144 dpi the scale is 1.5, so a 100-pixel designed column defaults to 150 when no
            // width is stored.
            const double scale = ScreenPixelsPerInch(widget) / kDesignPixelsPerInch;
            for (int column = 0; column < header->count(); ++column) {
                // nearbyint rounds in the default mode: to nearest, halves to even.
                const int scaled =
                    static_cast<int>(std::nearbyint(header->sectionSize(column) * scale));
                const int width = ini.ReadInteger(section, ColumnKey(name, column), scaled);
                // Negative stored widths are ignored; a width of 0 is applied.
                if (width >= 0) header->resizeSection(column, width);
            }
            break;
        }
        case TControlKind::PathComboBox:
        case TControlKind::Other:
            break;
    }
}

}  // namespace

// Visits the controls in the same order SaveFormState writes them.
void LoadFormState(QWidget* window, const QString& section) {
    const TIniFile ini(SettingsPath());
    ForEachStoredControl(window, [&](TControlKind kind, QWidget* widget) {
        LoadControl(ini, section, kind, widget);
    });
}

// An EIniFileException thrown by a write leaves this function at the failing control.
void SaveFormState(QWidget* window, const QString& section) {
    TIniFile ini(SettingsPath());
    ForEachStoredControl(window, [&](TControlKind kind, QWidget* widget) {
        SaveControl(ini, section, kind, widget);
    });
}

}  // namespace velkaro
