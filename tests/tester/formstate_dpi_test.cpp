// Column widths designed at 96 pixels per inch, restored on a 120 pixels-per-inch screen (the
// test's platform configuration provides that screen).
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "tester/formstate.h"
#include "tester/settings.h"

using namespace velkaro;

class FormStateDpiTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

  private slots:
    void columnWidthsFollowTheScreen() {
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 120.0);
        InitSettings(folder_.filePath(QStringLiteral("VelkaroDLLTest")));

        QWidget window;
        QTreeWidget list(&window);
        list.setObjectName(QStringLiteral("lvFiles"));
        list.header()->setMinimumSectionSize(1);
        list.setColumnCount(4);
        // 100 scales to 125; 2 and 6 scale to 2.5 and 7.5, which round to the even neighbour.
        const int designed[] = {100, 2, 6, 40};
        for (int column = 0; column < 4; ++column) list.setColumnWidth(column, designed[column]);

        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Window]\nlvFiles-3=77\n");  // a stored width is taken as it is
        file.close();

        LoadFormState(&window, QStringLiteral("Window"));
        QCOMPARE(list.columnWidth(0), 125);
        QCOMPARE(list.columnWidth(1), 2);
        QCOMPARE(list.columnWidth(2), 8);
        QCOMPARE(list.columnWidth(3), 77);
    }
};

QTEST_MAIN(FormStateDpiTest)
#include "formstate_dpi_test.moc"
