// VelkaroDLLTest: the tester window for the library's one export.
#include <QApplication>
#include <filesystem>

#include "tester/settings.h"
#include "tester/uTest.h"

int main(int argc, char** argv) {
    // The settings file lives beside the program, wherever it is started from.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    velkaro::InitSettings(QString::fromStdString(program.string()));

    QApplication application(argc, argv);
    velkaro::TForm1 form;
    form.show();
    return QApplication::exec();
}
