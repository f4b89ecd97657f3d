// The tester window: its layout, its settings and the batch run through the real library.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <vector>

#include "include/velkaro.h"
#include "tester/settings.h"
#include "tester/uTest.h"

using namespace velkaro;

namespace {

// One record per library call, taken before the real call runs; code stays -1 unless that call
// returns.
struct ResizeCall {
    QString sourcePath;
    QString saveFolder;
    int32_t maxWidth, maxHeight, sharpenFactor, desiredKB;
    QString resultShownBefore;
    int32_t code;
    bool buttonEnabled;  // whether a second click could start a run inside this one
};

// The window with its dialogs answered by the test and every library call recorded.
class ScriptedForm : public TForm1 {
  public:
    std::optional<QStringList> chosenFiles;  // nothing: the user cancels
    // Counts the dialog runs, so a test can tell that a key press or a click started a run.
    int openDialogRuns = 0;
    // The folder the form set on OpenDialog1 before asking for files.
    QString openDialogFolder;
    // Nothing means the folder dialog was cancelled.
    std::optional<QString> chosenFolder;
    QString folderDialogStart;
    std::function<void(const QString&)> beforeResize;  // may throw
    std::vector<ResizeCall> calls;
    // The messages the form would have shown, collected here so that no message box blocks the
    // test.
    QStringList errors;

  protected:
    // Returns the scripted answer instead of showing a modal dialog, after noting the folder the
    // dialog would have opened in.
    std::optional<QStringList> ExecuteOpenDialog() override {
        ++openDialogRuns;
        openDialogFolder = OpenDialog1.directory().absolutePath();
        return chosenFiles;
    }
    std::optional<QString> ExecuteFolderDialog(const QString& folder) override {
        folderDialogStart = folder;
        return chosenFolder;
    }
    // The record is pushed before beforeResize runs, so a throw there leaves a record with code -1
    // and never reaches the library. The real call then goes through TForm1, and its result is
    // stored through calls.back(), because the local copy is not the stored one.
    int32_t CallResizeImage(const QByteArray& sourcePath, const QByteArray& saveFolder,
                            int32_t maxWidth, int32_t maxHeight, int32_t sharpenFactor,
                            int32_t desiredKB) override {
        ResizeCall call{QString::fromUtf8(sourcePath),
                        QString::fromUtf8(saveFolder),
                        maxWidth,
                        maxHeight,
                        sharpenFactor,
                        desiredKB,
                        lResult.text(),
                        -1,
                        Button1.isEnabled()};
        calls.push_back(call);
        if (beforeResize) beforeResize(call.sourcePath);
        calls.back().code = TForm1::CallResizeImage(sourcePath, saveFolder, maxWidth, maxHeight,
                                                    sharpenFactor, desiredKB);
        return calls.back().code;
    }
    void ShowError(const QString& message) override { errors << message; }
};

// The same helpers as in the settings tests: a missing file reads as empty text, and QVERIFY in
// WriteFileText returns only from the helper.
QString FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

void WriteFileText(const QString& path, const QString& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

}  // namespace

// The Qt Test class for the window. initTestCase draws the pictures once for all tests, while init
// gives each test a fresh settings path and an empty output folder.
class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString pictures_;  // three small pictures
    QString output_;

  private slots:
    // Three 64 x 48 pictures of one colour each, saved as PNG, BMP and JPEG, so a run meets three
    // readers.
    void initTestCase() {
        pictures_ = folder_.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(pictures_));
        const struct {
            const char* name;
            Qt::GlobalColor colour;
        } fixtures[] = {{"red.png", Qt::red}, {"green.bmp", Qt::green}, {"blue.jpg", Qt::blue}};
        for (const auto& fixture : fixtures) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(fixture.colour);
            QVERIFY(picture.save(pictures_ + QLatin1Char('/') + QLatin1String(fixture.name)));
        }
    }

    // Removing the settings file makes each form start from its designed values. The output folder
    // is emptied so that copies from one test cannot satisfy another.
    void init() {
        InitSettings(folder_.filePath(QStringLiteral("VelkaroDLLTest")));
        QFile::remove(SettingsPath());
        output_ = folder_.filePath(QStringLiteral("output"));
        QDir(output_).removeRecursively();
        QVERIFY(QDir().mkpath(output_));
    }

    // The window must be active before the focus checks, since QApplication::focusWidget is set
    // only for the active window.
    void startsAsDesigned() {
        ScriptedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Velkaro DLL Tester [1.1]"));
        QCOMPARE(form.frameGeometry(), QRect(377, 267, 521, 327));

        const struct {
            QWidget* control;
            const char* name;
            QRect geometry;  // an empty size: a label sized to its text
        } controls[] = {
            {&form.Label1, "Label1", {15, 17, 0, 0}},
            {&form.Label2, "Label2", {15, 49, 0, 0}},
            {&form.Label3, "Label3", {15, 113, 0, 0}},
            {&form.Label4, "Label4", {15, 265, 0, 0}},
            {&form.lResult, "lResult", {127, 265, 0, 0}},
            {&form.Label5, "Label5", {15, 145, 0, 0}},
            {&form.Label6, "Label6", {15, 241, 0, 0}},
            {&form.lFilename, "lFilename", {127, 241, 0, 0}},
            {&form.Label7, "Label7", {15, 81, 0, 0}},
            {&form.Button1, "Button1", {128, 204, 89, 25}},
            {&form.seWidth, "seWidth", {129, 14, 56, 22}},
            {&form.seHeight, "seHeight", {129, 46, 56, 22}},
            {&form.seKB, "seKB", {129, 110, 56, 22}},
            {&form.eDir, "eDir", {128, 142, 265, 21}},
            {&form.bBrowse, "bBrowse", {391, 142, 26, 22}},
            {&form.seSharp, "seSharp", {129, 78, 56, 22}},
        };
        // Sizes are compared only where the table gives one, so the labels are checked by position
        // alone.
        for (const auto& expected : controls) {
            QCOMPARE(expected.control->objectName(), QLatin1String(expected.name));
            QCOMPARE(expected.control->pos(), expected.geometry.topLeft());
            if (!expected.geometry.size().isEmpty())
                QCOMPARE(expected.control->size(), expected.geometry.size());
        }
        const QStringList labels = {form.Label1.text(),  form.Label2.text(),    form.Label3.text(),
                                    form.Label4.text(),  form.lResult.text(),   form.Label5.text(),
                                    form.Label6.text(),  form.lFilename.text(), form.Label7.text(),
                                    form.Button1.text(), form.bBrowse.text()};
        QCOMPARE(labels, QStringList({"Maximum pixel width", "Maximum pixel height",
                                      "Desired file size (KB)", "Result code", "???", "Save folder",
                                      "Original file path", "???", "Sharpening factor",
                                      "&Resize Images", "..."}));

        const struct {
            QSpinBox* spin;
            int minimum, maximum, step, value;
        } spins[] = {{&form.seWidth, 100, 1000, 50, 500},
                     {&form.seHeight, 100, 1000, 50, 500},
                     {&form.seKB, 5, 500, 5, 50},
                     {&form.seSharp, 0, 20, 1, 4}};
        for (const auto& expected : spins) {
            QCOMPARE(expected.spin->minimum(), expected.minimum);
            QCOMPARE(expected.spin->maximum(), expected.maximum);
            QCOMPARE(expected.spin->singleStep(), expected.step);
            QCOMPARE(expected.spin->value(), expected.value);
        }
        // With no settings file, the save folder starts at the home folder.
        QCOMPARE(form.eDir.text(), QDir::homePath());

        QCOMPARE(form.OpenDialog1.windowTitle(), QStringLiteral("Select Image File to Resize"));
        QCOMPARE(form.OpenDialog1.nameFilters(),
                 QStringList({"Image files (*.jpg *.jpeg *.jpe *.tif *.gif *.png *.bmp)"}));
        QCOMPARE(form.OpenDialog1.defaultSuffix(), QStringLiteral("jpg"));
        QCOMPARE(form.OpenDialog1.fileMode(), QFileDialog::ExistingFiles);

        // Tab order, starting on the default button.
        QCOMPARE(QApplication::focusWidget(), &form.Button1);
        const QWidget* tabOrder[] = {&form.seWidth, &form.seHeight, &form.seKB,   &form.eDir,
                                     &form.bBrowse, &form.seSharp,  &form.Button1};
        // Each Tab press must move focus to the next entry; the seventh brings it back to Button1
        // and closes the cycle.
        for (const QWidget* next : tabOrder) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // Return in the edit box clicks the default button, and the access key from "&Resize Images"
    // clicks it again. With chosenFiles unset, each click opens the dialog and stops there.
    void enterAndTheAccessKeyStartARun() {
        ScriptedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.eDir.setFocus();
        QTest::keyClick(&form.eDir, Qt::Key_Return);
        QCOMPARE(form.openDialogRuns, 1);
        QTest::keyClick(form.windowHandle(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(form.openDialogRuns, 2);         // an access key clicks after a short delay
        QTest::keyClick(&form.eDir, Qt::Key_Escape);  // no cancel button: stays open
        QVERIFY(form.isVisible());
    }

    // The form is never shown. Closing alone must write all five fields under [Form1], in this
    // order, with '\n' endings and the designed values.
    void firstRunKeepsTheDesignAndClosingStoresIt() {
        ScriptedForm form;
        form.close();
        QCOMPARE(FileText(SettingsPath()),
                 QStringLiteral("[Form1]\nseWidth=500\nseHeight=500\nseKB=50\neDir=%1\nseSharp=4\n")
                     .arg(QDir::homePath()));
    }

    // The inner scope destroys the first form before the second one reads the file. The quoted
    // folder comes back with its quotes because of the "!" wrapping checked in the settings tests.
    void storedFieldsComeBack() {
        {
            ScriptedForm form;
            form.seHeight.setValue(650);
            form.eDir.setText(QStringLiteral("\"/quoted folder\""));
            form.close();
        }
        ScriptedForm reopened;
        QCOMPARE(reopened.seHeight.value(), 650);
        QCOMPARE(reopened.eDir.text(), QStringLiteral("\"/quoted folder\""));

        // Hand-written with a lower-case section and an upper-case key, since lookups ignore case.
        // seKB is given in hexadecimal, 0x14 being 20, and seWidth lies beyond the spin box's
        // range.
        WriteFileText(SettingsPath(), QStringLiteral("[form1]\nSEWIDTH=5000\nseKB=0x14\n"));
        ScriptedForm clamped;
        QCOMPARE(clamped.seWidth.value(), 1000);  // the spin box's maximum
        QCOMPARE(clamped.seKB.value(), 20);
    }

    // The files are listed out of alphabetical order, so the calls must follow the dialog's order.
    // The window must be exposed for the mouse click to reach the button.
    void runConvertsEveryFileInTheDialogsOrder() {
        ScriptedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QStringList files = {pictures_ + "/green.bmp", pictures_ + "/red.png",
                                   pictures_ + "/blue.jpg"};
        form.chosenFiles = files;
        form.eDir.setText(output_);
        form.seWidth.setValue(300);
        form.seHeight.setValue(200);
        form.seSharp.setValue(0);
        form.seKB.setValue(20);
        QTest::mouseClick(&form.Button1, Qt::LeftButton);

        QCOMPARE(form.openDialogFolder, QDir::homePath());  // nothing stored yet
        QCOMPARE(form.calls.size(), std::size_t(3));
        for (std::size_t i = 0; i < form.calls.size(); ++i) {
            const ResizeCall& call = form.calls[i];
            QCOMPARE(call.sourcePath, files[int(i)]);
            QCOMPARE(call.saveFolder, output_);
            QCOMPARE(
                (std::array{call.maxWidth, call.maxHeight, call.sharpenFactor, call.desiredKB}),
                (std::array{300, 200, 0, 20}));
            QCOMPARE(call.code, int32_t{VELKARO_OK});
            const QString output =
                output_ + QLatin1Char('/') + QFileInfo(call.sourcePath).completeBaseName() + ".jpg";
            // The expected size keeps the picture's shape: the height limits the scale to 200 / 48
            // ≈ 4.17, and 64 × 4.17 ≈ 266.7 gives a width of 266.
            const QImage written(output);
            QCOMPARE(written.size(), QSize(266, 200));  // 64 x 48 enlarged into 300 x 200
            // The button is off during each call and must be back on after the run.
            QVERIFY(!call.buttonEnabled);
        }
        QVERIFY(form.Button1.isEnabled());
        QCOMPARE(form.lFilename.text(), files.last());
        QCOMPARE(form.lResult.text(), QString::number(form.calls.back().code));
        // The folder of the first picked file is stored as Config/InitDir for the next run.
        QCOMPARE(ReadSetting("Config", "InitDir", "?"), pictures_);
        // The window image is saved as a build artifact; the save fails if VELKARO_ARTIFACT_DIR
        // does not exist.
        QVERIFY(
            form.grab().save(QStringLiteral(VELKARO_ARTIFACT_DIR "/VelkaroDLLTest-window.png")));

        // The next run opens where the last one picked its files; cancelling changes nothing.
        const QString settings = FileText(SettingsPath());
        // Resetting chosenFiles turns the next dialog into a cancel.
        form.chosenFiles.reset();
        form.Button1.click();
        QCOMPARE(form.openDialogFolder, pictures_);
        QCOMPARE(form.lResult.text(), QString());
        QCOMPARE(form.calls.size(), std::size_t(3));
        QCOMPARE(FileText(SettingsPath()), settings);
    }

    // Neither run calls the library, and no settings file appears, so InitDir is stored only when
    // files were chosen.
    void cancellingWritesNothing() {
        ScriptedForm form;
        form.chosenFiles.emplace();  // confirmed without a file: the same as cancelling
        form.Button1.click();
        form.chosenFiles.reset();
        form.Button1.click();
        QCOMPARE(form.openDialogRuns, 2);
        QCOMPARE(form.lResult.text(), QString());
        QVERIFY(form.calls.empty());
        QVERIFY(!QFile::exists(SettingsPath()));
    }

    // Each row pairs a failing situation with the code the library is expected to return for it.
    // An empty saveFolder stands for the pictures folder itself.
    void libraryCodesAreShown_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<int>("code");
        QTest::newRow("save folder is the source folder") << "red.png"
                                                          << "" << 4;
        QTest::newRow("source missing") << "gone.png"
                                        << "output" << 2;
        QTest::newRow("save folder missing") << "red.png"
                                             << "nowhere" << 5;
    }
    void libraryCodesAreShown() {
        QFETCH(QString, file);
        QFETCH(QString, saveFolder);
        QFETCH(int, code);
        ScriptedForm form;
        form.chosenFiles = QStringList{pictures_ + QLatin1Char('/') + file};
        // Other folder names are taken inside the temporary folder, where "nowhere" does not
        // exist.
        form.eDir.setText(saveFolder.isEmpty() ? pictures_ : folder_.filePath(saveFolder));
        form.Button1.click();
        QCOMPARE(form.calls.size(), std::size_t(1));
        QCOMPARE(form.calls.front().code, code);
        QCOMPARE(form.lResult.text(), QString::number(code));
    }

    // The form must catch the throw on the first file. The text shown before the second call is
    // the exception notice, the second file is still converted, and the final label shows its
    // code. The first record keeps code -1, since the library was never reached.
    void anExceptionIsShownAndTheRunGoesOn() {
        ScriptedForm form;
        form.chosenFiles = QStringList{pictures_ + "/red.png", pictures_ + "/blue.jpg"};
        form.eDir.setText(output_);
        form.beforeResize = [](const QString& source) {
            if (source.endsWith(QLatin1String("red.png"))) throw std::runtime_error("broken");
        };
        form.Button1.click();
        QCOMPARE(form.calls.size(), std::size_t(2));
        QCOMPARE(form.calls[1].resultShownBefore, QStringLiteral("Unexpected exception"));
        QCOMPARE(form.calls[1].code, int32_t{VELKARO_OK});
        QCOMPARE(form.lResult.text(), QString::number(VELKARO_OK));
    }

    // The form passes on the text as typed: 50 lies below seWidth's minimum of 100, and an emptied
    // seSharp counts as its minimum, 0.
    void typedSpinTextIsPassedAsTyped() {
        ScriptedForm form;
        form.chosenFiles = QStringList{pictures_ + "/red.png"};
        form.eDir.setText(output_);
        form.seWidth.selectAll();
        QTest::keyClicks(&form.seWidth, QStringLiteral("50"));  // below the minimum, typed
        form.seSharp.selectAll();
        QTest::keyClick(&form.seSharp, Qt::Key_Backspace);  // no number: the minimum
        form.Button1.click();
        QCOMPARE(form.calls.size(), std::size_t(1));
        QCOMPARE(form.calls[0].maxWidth, 50);
        QCOMPARE(form.calls[0].sharpenFactor, 0);
        QCOMPARE(form.calls[0].code,
                 int32_t{VELKARO_OK});  // the library brings the width up to 100
    }

    // The settings folder is missing, so every write to the settings file is refused. The two
    // expected messages come from the run and from closing the form.
    void refusedSettingsWritesAreReported() {
        InitSettings(folder_.filePath(QStringLiteral("missing/VelkaroDLLTest")));
        const QString expected = QStringLiteral("Unable to write to ") + SettingsPath();
        ScriptedForm form;
        form.chosenFiles = QStringList{pictures_ + "/red.png"};
        form.Button1.click();
        QVERIFY(form.calls.empty());  // the run ends before the first file
        form.close();
        QCOMPARE(form.errors, QStringList({expected, expected}));
    }

    // The folder dialog starts at eDir's text. A cancelled dialog leaves eDir as it was, and a
    // chosen folder replaces it.
    void browseReplacesTheSaveFolderUnlessCancelled() {
        ScriptedForm form;
        form.eDir.setText(output_);
        form.bBrowse.click();
        QCOMPARE(form.folderDialogStart, output_);
        QCOMPARE(form.eDir.text(), output_);
        form.chosenFolder = pictures_;
        form.bBrowse.click();
        QCOMPARE(form.eDir.text(), pictures_);
    }

    // The rows show the folder part of a path without a trailing slash, except that a file in the
    // root gives "/"; spaces and further dots are kept.
    void folderOfTheFirstFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::newRow("in a folder") << "/pics/a.jpg"
                                     << "/pics";
        QTest::newRow("in the root") << "/a.jpg"
                                     << "/";
        QTest::newRow("deeper") << "/home/u/My Pictures/x.y.png"
                                << "/home/u/My Pictures";
    }
    void folderOfTheFirstFile() {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QCOMPARE(FolderOfFile(file), folder);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
