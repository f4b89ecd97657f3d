// Saving and restoring a window's controls of every kind.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "tester/formstate.h"
#include "tester/pathcombobox.h"
#include "tester/settings.h"
#include "tester/specialfolders.h"

using namespace velkaro;

namespace {

// The one section every test writes and reads; StoredEntries takes the file's first line to be
// this section's header.
const QString kSection = QStringLiteral("Sample");

// Sets the object name, which the saved entries use as their key (cbOption is stored as
// "cbOption=0"), and returns the control so a setter can follow in the same statement.
template <typename Control>
Control& Named(Control& control, const char* name) {
    control.setObjectName(QLatin1String(name));
    return control;
}

// One control of every kind that keeps a value, with its designed values. Member order is
// creation order.
class SampleWindow : public QWidget {
  public:
    QCheckBox cbOption{this};
    QRadioButton rbAlone{this};
    QGroupBox rgChoice{this};
    // The three buttons are unnamed children of rgChoice; the group is stored as one entry holding
    // the checked button's index, so the designed window saves "rgChoice=0".
    QRadioButton rgChoice0{QStringLiteral("zero"), &rgChoice};
    QRadioButton rgChoice1{QStringLiteral("one"), &rgChoice};
    QRadioButton rgChoice2{QStringLiteral("two"), &rgChoice};
    QLineEdit eText{this};
    QLineEdit eMasked{this};
    QLineEdit ePassword{this};
    QSpinBox seCount{this};
    QListWidget lbSingle{this};
    QListWidget lbMulti{this};
    TPathComboBox pcFolder{this};
    QComboBox cbFixed{this};
    QComboBox cbHistory{this};
    QTabWidget pcPages{this};
    // The pages start without a parent and addTab moves them into pcPages, so seOnPage on page1 is
    // saved as part of the tab widget; a child must be declared after its parent, because members
    // are built in declaration order and destroyed in reverse.
    QWidget page0;
    QWidget page1;
    QWidget page2;
    QSpinBox seOnPage{&page1};
    QTreeWidget lvColumns{this};
    QGroupBox gbContainer{this};
    QCheckBox cbNested{&gbContainer};
    QSpinBox unnamed{this};
    QDoubleSpinBox sePrecise{this};  // no kind of its own; its inner editor is Qt's

    // Designed values; a loaded window starts from these, so any key missing from the file must
    // leave them as they are.
    SampleWindow() {
        Named(cbOption, "cbOption");
        Named(rbAlone, "rbAlone");
        Named(rgChoice, "rgChoice");
        rgChoice0.setChecked(true);
        Named(eText, "eText").setText(QStringLiteral("designed"));
        Named(eMasked, "eMasked").setInputMask(QStringLiteral("99-99"));
        eMasked.setText(QStringLiteral("12-34"));
        Named(ePassword, "ePassword").setEchoMode(QLineEdit::Password);
        ePassword.setText(QStringLiteral("secret"));
        Named(seCount, "seCount").setRange(0, 1000);
        seCount.setValue(10);
        Named(lbSingle, "lbSingle").addItems({"a", "b", "c"});
        lbSingle.setCurrentRow(0);
        Named(lbMulti, "lbMulti").setSelectionMode(QAbstractItemView::MultiSelection);
        lbMulti.addItems({"x", "y", "z"});
        // With only row 1 selected, lbMulti is stored as "NYN".
        lbMulti.item(1)->setSelected(true);
        Named(pcFolder, "pcFolder").addItem(QStringLiteral("/srv"));
        Named(cbFixed, "cbFixed").addItems({"red", "green", "blue"});
        cbFixed.setCurrentIndex(1);
        // Editable with no items: saving it still writes one history entry with an empty text,
        // "cbHistory-000=".
        Named(cbHistory, "cbHistory").setEditable(true);
        Named(pcPages, "pcPages");
        pcPages.addTab(&page0, QStringLiteral("0"));
        pcPages.addTab(&page1, QStringLiteral("1"));
        pcPages.addTab(&page2, QStringLiteral("2"));
        pcPages.setCurrentIndex(1);
        Named(seOnPage, "seOnPage").setValue(3);
        Named(lvColumns, "lvColumns").setColumnCount(2);
        lvColumns.setColumnWidth(0, 100);
        lvColumns.setColumnWidth(1, 60);
        Named(gbContainer, "gbContainer");
        Named(cbNested, "cbNested");
        Named(sePrecise, "sePrecise");
    }

    // Every value the window keeps, for comparing two windows.
    QStringList Values() const {
        // One Y or N per row, in the same form the file stores, e.g. "NYN" for the designed
        // window.
        QStringList selection;
        for (int i = 0; i < lbMulti.count(); ++i)
            selection << (lbMulti.item(i)->isSelected() ? "Y" : "N");
        // changedValuesComeBack indexes this list: 5 is ePassword's text and 9 is pcFolder's text,
        // so a value added before them shifts those indexes. The radio group folds into one string
        // of three flags, "100" when rgChoice0 is checked.
        return {QString::number(cbOption.isChecked()),
                QString::number(rbAlone.isChecked()),
                QString::number(rgChoice0.isChecked()) + QString::number(rgChoice1.isChecked()) +
                    QString::number(rgChoice2.isChecked()),
                eText.text(),
                eMasked.text(),
                ePassword.text(),
                QString::number(seCount.value()),
                QString::number(lbSingle.currentRow()),
                selection.join(QString()),
                pcFolder.currentText(),
                cbFixed.currentText(),
                cbHistory.currentText(),
                QString::number(pcPages.currentIndex()),
                QString::number(seOnPage.value()),
                QString::number(lvColumns.columnWidth(0)),
                QString::number(lvColumns.columnWidth(1)),
                QString::number(cbNested.isChecked())};
    }
};

// Gives an empty text when the settings file cannot be opened.
QString FileText() {
    QFile file(SettingsPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Truncates first, so the file holds exactly the entries a test writes.
void WriteFileText(const QString& text) {
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Splits on newlines and drops blank lines; only the first line is taken as the header, so the
// file must hold this one section.
QStringList StoredEntries() {
    QStringList entries = FileText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entries.removeFirst();  // the section line
    return entries;
}

// Item texts in order, to compare a history list with what a test expects.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

}  // namespace

class FormStateTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

  private slots:
    // Runs before each test function: settings go to a file in the temporary folder, and that file
    // is removed so every test starts with nothing stored.
    void init() {
        InitSettings(folder_.filePath(QStringLiteral("VelkaroDLLTest")));
        QFile::remove(SettingsPath());
    }

    // With no settings file, loading must change nothing.
    void firstRunKeepsTheDesignedValues() {
        SampleWindow designed;
        SampleWindow loaded;
        LoadFormState(&loaded, kSection);
        QCOMPARE(loaded.Values(), designed.Values());
    }

    // Creation order, nested containers and tab pages, no password, no path box, nothing
    // from inside a spin box, a radio group or an unnamed control, nor Qt's inner widgets.
    void savesEveryKindInCreationOrder() {
        SampleWindow window;
        SaveFormState(&window, kSection);
        QCOMPARE(FileText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("[Sample]"));
        // rgChoice is stored as an index, lbMulti as flags, cbFixed as its text rather than its
        // index, the history as numbered keys with three-digit positions, and the tree as one key
        // per column.
        QCOMPARE(StoredEntries(),
                 QStringList({"cbOption=0", "rbAlone=0", "rgChoice=0", "eText=designed",
                              "eMasked=12-34", "seCount=10", "lbSingle=0", "lbMulti=NYN",
                              "cbFixed=green", "cbHistory-000=", "pcPages=1", "seOnPage=3",
                              "lvColumns-0=100", "lvColumns-1=60", "cbNested=0"}));
    }

    void changedValuesComeBack() {
        SampleWindow changed;
        changed.cbOption.setChecked(true);
        changed.rbAlone.setChecked(true);
        changed.rgChoice2.setChecked(true);
        // Quote marks in a text must survive the round trip.
        changed.eText.setText(QStringLiteral("\"quoted\""));
        changed.eMasked.setText(QStringLiteral("56-78"));
        changed.ePassword.setText(QStringLiteral("other"));
        changed.seCount.setValue(999);
        changed.lbSingle.setCurrentRow(2);
        changed.lbMulti.item(0)->setSelected(true);
        changed.lbMulti.item(1)->setSelected(false);
        changed.lbMulti.item(2)->setSelected(true);
        // Changed but not stored, so the loaded window shows "/srv" again.
        changed.pcFolder.setCurrentText(QStringLiteral("/elsewhere"));
        changed.cbFixed.setCurrentIndex(2);
        changed.cbHistory.setCurrentText(QStringLiteral("typed"));
        changed.pcPages.setCurrentIndex(2);
        changed.seOnPage.setValue(7);
        changed.lvColumns.setColumnWidth(1, 33);
        changed.cbNested.setChecked(true);
        SaveFormState(&changed, kSection);

        SampleWindow loaded;
        LoadFormState(&loaded, kSection);
        QStringList expected = changed.Values();
        expected[5] = QStringLiteral("secret");  // passwords are not kept
        expected[9] = QStringLiteral("/srv");    // nor is the path box
        QCOMPARE(loaded.Values(), expected);
    }

    void valuesOutsideTheControlsAreIgnored() {
        // Each value points past its control: button 3 of three, row 3 of three, four flags for
        // three items, a colour not in the list, tab 3 of three, and 5000 against a maximum of
        // 1000.
        WriteFileText(
            QStringLiteral("[Sample]\nrgChoice=3\nlbSingle=3\nlbMulti=YYYY\n"
                           "cbFixed=purple\npcPages=3\nseCount=5000\n"));
        SampleWindow loaded;
        LoadFormState(&loaded, kSection);
        QVERIFY(loaded.rgChoice0.isChecked());
        QCOMPARE(loaded.lbSingle.currentRow(), 0);
        QVERIFY(loaded.lbMulti.item(1)->isSelected());  // four flags for three items
        QVERIFY(!loaded.lbMulti.item(0)->isSelected());
        QCOMPARE(loaded.cbFixed.currentIndex(), -1);  // a text no longer in the list
        QCOMPARE(loaded.pcPages.currentIndex(), 1);
        QCOMPARE(loaded.seCount.value(), 1000);  // kept within the range

        WriteFileText(QStringLiteral("[Sample]\npcPages=2\nrgChoice=-1\n"));
        SampleWindow hiddenTab;
        // pcPages=2 names a hidden tab, so the current tab stays at 1; rgChoice=-1 leaves no
        // button checked.
        hiddenTab.pcPages.setTabVisible(2, false);
        LoadFormState(&hiddenTab, kSection);
        QCOMPARE(hiddenTab.pcPages.currentIndex(), 1);
        QVERIFY(!hiddenTab.rgChoice0.isChecked() && !hiddenTab.rgChoice1.isChecked() &&
                !hiddenTab.rgChoice2.isChecked());
    }

    // The typed text goes first; an existing entry that matches it, ignoring case, is moved up and
    // keeps its own spelling; a full history of kHistorySize items drops its last item; entries
    // that differ only by case collapse into one.
    void historyKeepsTheMostRecentFirst_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stored");
        QStringList twenty;
        for (int i = 0; i < kHistorySize; ++i) twenty << QStringLiteral("i%1").arg(i);
        QTest::newRow("typed entry moves up")
            << QStringList{"a", "b", "c"} << "b" << QStringList{"b", "a", "c"};
        QTest::newRow("new entry, oldest dropped")
            << twenty << "new" << (QStringList{"new"} + twenty.mid(0, 19));
        QTest::newRow("other case is the same entry")
            << QStringList{"Apple", "b"} << "B" << QStringList{"b", "Apple"};
        QTest::newRow("duplicates leave no gap")
            << QStringList{"a", "A", "c"} << "a" << QStringList{"a", "c"};
    }
    void historyKeepsTheMostRecentFirst() {
        QFETCH(QStringList, items);
        QFETCH(QString, typed);
        QFETCH(QStringList, stored);
        // Left over from a longer history: must not come back after the new last entry.
        // Keys past the history's size are never read.
        WriteFileText(QStringLiteral("[Sample]\ncbHistory-%1=stale\ncbHistory-020=beyond\n")
                          .arg(qMin(stored.size(), qsizetype(19)), 3, 10, QLatin1Char('0')));
        // For the first row, stored has 3 entries, so the stale key is cbHistory-003, the slot
        // just past the new last entry; with 20 stored it is cbHistory-019, which the save
        // overwrites.
        SampleWindow window;
        window.cbHistory.addItems(items);
        window.cbHistory.setCurrentText(typed);
        SaveFormState(&window, kSection);

        QStringList expectedEntries;
        for (int i = 0; i < stored.size(); ++i)
            expectedEntries
                << QStringLiteral("cbHistory-%1=%2").arg(i, 3, 10, QLatin1Char('0')).arg(stored[i]);
        // The save leaves cbHistory-020 in the file, so it is removed before comparing.
        QStringList historyEntries = StoredEntries().filter(QStringLiteral("cbHistory-"));
        historyEntries.removeAll(QStringLiteral("cbHistory-020=beyond"));
        historyEntries.sort();  // the positions are in the keys
        QCOMPARE(historyEntries, expectedEntries);
        // Saving also makes the front entry the box's current text.
        QCOMPARE(window.cbHistory.currentText(), stored.first());

        SampleWindow loaded;
        LoadFormState(&loaded, kSection);
        QCOMPARE(Items(loaded.cbHistory), stored);
        QCOMPARE(loaded.cbHistory.currentText(), stored.first());
    }

    // Keys 000 to 002 are read and 003 is missing, so 004 is never read. Loaded entries come after
    // the designed item: "q" loses its quote marks, "end" is dropped as a case duplicate of "END",
    // and the current text stays "designed".
    void historyLoadStopsAtTheFirstMissingKey() {
        WriteFileText(
            QStringLiteral("[Sample]\ncbHistory-000=END\ncbHistory-001=\"q\"\n"
                           "cbHistory-002=end\ncbHistory-004=after gap\n"));
        SampleWindow loaded;
        loaded.cbHistory.addItem(QStringLiteral("designed"));
        LoadFormState(&loaded, kSection);
        QCOMPARE(Items(loaded.cbHistory), QStringList({"designed", "END", "q"}));
        QCOMPARE(loaded.cbHistory.currentText(), QStringLiteral("designed"));
    }

    // The first special folder is shown as "<mypics>", while Path still gives the full folder.
    void pathBoxShowsSpecialFoldersByPlaceholder() {
        const QString pictures = SpecialFolders()[0].path;
        QVERIFY(!pictures.isEmpty());
        TPathComboBox box;
        box.SetPath(pictures + QStringLiteral("/2009"));
        QCOMPARE(box.currentText(), QStringLiteral("<mypics>/2009"));
        QCOMPARE(box.Path(), pictures + QStringLiteral("/2009"));
    }

    // The settings file lies in a folder that does not exist, so the write fails and SaveFormState
    // throws EIniFileException.
    void refusedWriteStopsTheWalk() {
        InitSettings(folder_.filePath(QStringLiteral("missing/VelkaroDLLTest")));
        SampleWindow window;
        QVERIFY_THROWS_EXCEPTION(EIniFileException, SaveFormState(&window, kSection));
    }
};

// Creates the application object and runs each private slot, with init before each one.
QTEST_MAIN(FormStateTest)
#include "formstate_test.moc"
