// The tester window: the user sets the box, the sharpening, the wanted size and the save
// folder, picks picture files and watches each one converted by the library.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace velkaro {

// A window rather than a dialog in use; QDialog provides the default button that Enter
// presses from any field.
class TForm1 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // Controls in creation order, which is also the order their values are stored in.
    QLabel Label1{this};
    QLabel Label2{this};
    QLabel Label3{this};
    QLabel Label4{this};
    QLabel lResult{this};
    QLabel Label5{this};
    QLabel Label6{this};
    QLabel lFilename{this};
    QLabel Label7{this};
    QPushButton Button1{this};
    QSpinBox seWidth{this};
    QSpinBox seHeight{this};
    QSpinBox seKB{this};
    QLineEdit eDir{this};
    QPushButton bBrowse{this};
    QSpinBox seSharp{this};
    QFileDialog OpenDialog1{this};

    // Picks picture files and converts them one after the other into the save folder.
    void Button1Click();
    // Lets the user choose the save folder.
    void bBrowseClick();

  protected:
    // The seams to the user and to the library; tests replace them.
    // The files chosen in OpenDialog1, in its order, or nothing when cancelled.
    virtual std::optional<QStringList> ExecuteOpenDialog();
    // The folder chosen starting at `folder`, or nothing when cancelled.
    virtual std::optional<QString> ExecuteFolderDialog(const QString& folder);
    virtual int32_t CallResizeImage(const QByteArray& sourcePath, const QByteArray& saveFolder,
                                    int32_t maxWidth, int32_t maxHeight, int32_t sharpenFactor,
                                    int32_t desiredKB);
    virtual void ShowError(const QString& message);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void FormDestroy();
    void SetResultText(const QString& text);
    void SetFilenameText(const QString& text);

    bool outerSizeApplied_ = false;
};

// The folder of a chosen file as the open dialog should start in next time: /pics/a.jpg
// gives /pics, /a.jpg gives /.
QString FolderOfFile(const QString& filePath);

// The value a spin box shows as typed: text that is no integer gives its minimum, a typed
// value outside the range is taken as it is (the library clamps it).
int32_t SpinValueAsTyped(const QSpinBox& spin);

}  // namespace velkaro
