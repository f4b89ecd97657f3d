/*
 * Builds the tester window in code: labels, spin boxes, a folder edit and buttons at fixed pixel
 * positions, a file dialog, and a font reduced until the label texts fit. Button1Click starts the
 * dialog in the folder stored in the settings file and stores the first chosen file's folder back.
 * It then passes each file, the save folder and the spin values to the library's ResizeImage and
 * shows the returned code. LoadFormState runs from the constructor and SaveFormState on close,
 * both under the object name "Form1". The first show corrects the size for the window frame.
 */
#include "tester/uTest.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>

#include "include/velkaro.h"
#include "tester/formstate.h"
#include "tester/settings.h"

namespace velkaro {
namespace {

// FormCreate appends this to the title as " [1.1]".
constexpr const char* kTesterVersion = "1.1";
constexpr QPoint kDesignedPosition(377, 267);
constexpr QSize kDesignedOuterSize(521, 327);  // frame included
const QString kConfigSection = QStringLiteral("Config");
const QString kInitDirKey = QStringLiteral("InitDir");

void SetUpLabel(QLabel& label, const char* name, const QString& text, int left, int top) {
    label.setObjectName(QLatin1String(name));
    label.setText(text);
    label.move(left, top);
    label.adjustSize();
}

void SetUpSpin(QSpinBox& spin, const char* name, const QRect& geometry, int minimum, int maximum,
               int step, int value) {
    spin.setObjectName(QLatin1String(name));
    spin.setGeometry(geometry);
    spin.setRange(minimum, maximum);
    spin.setSingleStep(step);
    spin.setValue(value);
}

void SetUpButton(QPushButton& button, const char* name, const QString& text,
                 const QRect& geometry) {
    button.setObjectName(QLatin1String(name));
    button.setText(text);
    button.setGeometry(geometry);
}

const QString kLabelTexts[] = {QStringLiteral("Maximum pixel width"),
                               QStringLiteral("Maximum pixel height"),
                               QStringLiteral("Desired file size (KB)"),
                               QStringLiteral("Result code"),
                               QStringLiteral("Save folder"),
                               QStringLiteral("Original file path"),
                               QStringLiteral("Sharpening factor")};
constexpr int kLabelColumnRoom = 110;  // from the labels' left edge to the fields, less a gap

// The platform's font at the designed 8 points, a little smaller where that font is wider
// than the design's and its labels would run under the fields beside them.
QFont FittedFont(QFont font) {
    // The loop tries 8, 7.5, 7 and 6.5 points and stops at the first size at which every label
    // text is at most 110 pixels wide. If none fits, the font is left at 6.5 points.
    for (qreal points = 8.0; points > 6.0; points -= 0.5) {
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        if (std::all_of(std::begin(kLabelTexts), std::end(kLabelTexts), [&](const QString& text) {
                return metrics.horizontalAdvance(text) <= kLabelColumnRoom;
            }))
            break;
    }
    return font;
}

// Where the save folder and the open dialog start before anything was chosen.
QString DesignedFolder() {
    return QDir::homePath();
}

}  // namespace

QString FolderOfFile(const QString& filePath) {
    // The conversion goes through UTF-16, so non-Latin names keep their characters. A bare name
    // such as "a.jpg" has no parent and gives an empty string.
    const std::filesystem::path folder =
        std::filesystem::path(filePath.toStdU16String()).parent_path();
    return QString::fromStdU16String(folder.u16string());
}

int32_t SpinValueAsTyped(const QSpinBox& spin) {
    bool isInteger = false;
    // cleanText drops any prefix or suffix. Text that does not parse, such as an emptied box,
    // yields the minimum, for example 5 for seKB.
    const int value = spin.cleanText().toInt(&isInteger);
    return isInteger ? value : spin.minimum();
}

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkaro DLL Tester"));
    setWindowFlags(Qt::Window);
    // The font is set before the labels are placed, so the adjustSize in SetUpLabel measures with
    // the fitted font.
    setFont(FittedFont(font()));
    move(kDesignedPosition);  // the frame's corner
    // This sets the inner size. showEvent later subtracts the frame so that the outer size becomes
    // 521 by 327.
    resize(kDesignedOuterSize);

    SetUpLabel(Label1, "Label1", kLabelTexts[0], 15, 17);
    SetUpLabel(Label2, "Label2", kLabelTexts[1], 15, 49);
    SetUpLabel(Label3, "Label3", kLabelTexts[2], 15, 113);
    SetUpLabel(Label4, "Label4", kLabelTexts[3], 15, 265);
    SetUpLabel(lResult, "lResult", QStringLiteral("???"), 127, 265);
    SetUpLabel(Label5, "Label5", kLabelTexts[4], 15, 145);
    SetUpLabel(Label6, "Label6", kLabelTexts[5], 15, 241);
    SetUpLabel(lFilename, "lFilename", QStringLiteral("???"), 127, 241);
    SetUpLabel(Label7, "Label7", kLabelTexts[6], 15, 81);

    SetUpButton(Button1, "Button1", QStringLiteral("&Resize Images"), QRect(128, 204, 89, 25));
    // Enter pressed in any field triggers Resize Images.
    Button1.setDefault(true);
    SetUpSpin(seWidth, "seWidth", QRect(129, 14, 56, 22), 100, 1000, 50, 500);
    SetUpSpin(seHeight, "seHeight", QRect(129, 46, 56, 22), 100, 1000, 50, 500);
    SetUpSpin(seKB, "seKB", QRect(129, 110, 56, 22), 5, 500, 5, 50);
    eDir.setObjectName(QStringLiteral("eDir"));
    eDir.setGeometry(128, 142, 265, 21);
    eDir.setText(DesignedFolder());
    SetUpButton(bBrowse, "bBrowse", QStringLiteral("..."), QRect(391, 142, 26, 22));
    SetUpSpin(seSharp, "seSharp", QRect(129, 78, 56, 22), 0, 20, 1, 4);

    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setWindowTitle(QStringLiteral("Select Image File to Resize"));
    OpenDialog1.setNameFilter(
        QStringLiteral("Image files (*.jpg *.jpeg *.jpe *.tif *.gif *.png *.bmp)"));
    OpenDialog1.setDefaultSuffix(QStringLiteral("jpg"));
    // ExistingFiles allows several files at once; ExecuteOpenDialog returns them in the dialog's
    // order.
    OpenDialog1.setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog matches the patterns in any letter case (photo.JPG too); native ones
    // may not.
    OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);

    setTabOrder(&Button1, &seWidth);
    setTabOrder(&seWidth, &seHeight);
    setTabOrder(&seHeight, &seKB);
    setTabOrder(&seKB, &eDir);
    setTabOrder(&eDir, &bBrowse);
    setTabOrder(&bBrowse, &seSharp);

    connect(&Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(&bBrowse, &QPushButton::clicked, this, &TForm1::bBrowseClick);

    // FormCreate runs last, so the title already holds its base text and every control has its
    // object name when LoadFormState runs.
    FormCreate();
}

void TForm1::FormCreate() {
    setWindowTitle(windowTitle() + QStringLiteral(" [") + QLatin1String(kTesterVersion) +
                   QStringLiteral("]"));
    LoadFormState(this, objectName());
}

void TForm1::FormDestroy() {
    SaveFormState(this, objectName());
}

void TForm1::Button1Click() {
    SetResultText(QString());
    // The dialog starts in the folder used last, or in the home folder when none is stored.
    OpenDialog1.setDirectory(ReadSetting(kConfigSection, kInitDirKey, DesignedFolder()));
    const auto files = ExecuteOpenDialog();
    // A cancelled or empty selection returns before the stored folder is touched.
    if (!files || files->isEmpty()) return;
    try {
        // Only the first file's folder is stored, even when files come from one folder and several
        // are chosen.
        WriteSetting(kConfigSection, kInitDirKey, FolderOfFile(files->first()));
    } catch (const EIniFileException& error) {
        ShowError(QString::fromStdString(error.what()));
        return;
    }
    SetResultText(QString());

    // Events are processed between files: a second click must not start a run inside this one.
    Button1.setEnabled(false);
    // Files are converted in order. An exception from one file is shown in the result label, and
    // the loop goes on with the next file.
    for (const QString& file : *files) {
        SetFilenameText(file);
        try {
            // Paths of any length: the buffers are sized to the strings.
            const QByteArray sourcePath = file.toUtf8();
            // The save folder and the spin values are read again for each file, so edits made
            // while processEvents runs between files apply to the files that follow.
            const QByteArray saveFolder = eDir.text().toUtf8();
            const int32_t code = CallResizeImage(sourcePath, saveFolder, SpinValueAsTyped(seWidth),
                                                 SpinValueAsTyped(seHeight),
                                                 SpinValueAsTyped(seSharp), SpinValueAsTyped(seKB));
            SetResultText(QString::number(code));
        } catch (...) {
            SetResultText(QStringLiteral("Unexpected exception"));
        }
        QCoreApplication::processEvents();  // repaint and take input between files
    }
    Button1.setEnabled(true);
}

void TForm1::bBrowseClick() {
    // A cancelled folder dialog leaves eDir as it was.
    if (const auto folder = ExecuteFolderDialog(eDir.text())) eDir.setText(*folder);
}

std::optional<QStringList> TForm1::ExecuteOpenDialog() {
    if (OpenDialog1.exec() != QDialog::Accepted) return std::nullopt;
    return OpenDialog1.selectedFiles();
}

std::optional<QString> TForm1::ExecuteFolderDialog(const QString& folder) {
    // Read-only: Qt's own dialog then offers no "new folder" button.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QString(), folder,
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

int32_t TForm1::CallResizeImage(const QByteArray& sourcePath, const QByteArray& saveFolder,
                                int32_t maxWidth, int32_t maxHeight, int32_t sharpenFactor,
                                int32_t desiredKB) {
    // QByteArray data ends with a NUL, and both arrays outlive the call, so the library receives C
    // strings that stay valid for its whole run.
    return ResizeImage(sourcePath.constData(), saveFolder.constData(), maxWidth, maxHeight,
                       sharpenFactor, desiredKB);
}

void TForm1::ShowError(const QString& message) {
    QMessageBox::critical(this, windowTitle(), message);
}

void TForm1::closeEvent(QCloseEvent* event) {
    try {
        // A failed save is reported, but the window still closes.
        FormDestroy();
    } catch (const EIniFileException& error) {
        ShowError(QString::fromStdString(error.what()));
    }
    // QDialog would turn the close into a rejection; this window simply closes.
    QWidget::closeEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the window: it has no cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
    QDialog::keyPressEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag limits the correction to the first show, so showing the window again after hiding
    // it does not shrink it a second time.
    if (outerSizeApplied_) return;
    outerSizeApplied_ = true;
    // The designed size includes the frame, whose size is known once the window is shown.
    resize(kDesignedOuterSize - (frameGeometry().size() - size()));
}

void TForm1::SetResultText(const QString& text) {
    lResult.setText(text);
    lResult.adjustSize();
}

void TForm1::SetFilenameText(const QString& text) {
    lFilename.setText(text);
    lFilename.adjustSize();
}

}  // namespace velkaro
