// VelkaroDLLTest: the tester window for the library's one export.
#include <QApplication>

#include "tester/settings.h"
#include "tester/uTest.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The settings file lives beside the program, wherever it is started from.
    velkaro::InitSettings(QCoreApplication::applicationFilePath());
    velkaro::TForm1 form;
    form.show();
    return QApplication::exec();
}
