#include <QTest>
class X : public QObject {
    Q_OBJECT
};
QTEST_MAIN(X)
#include "formstate_dpi_test.moc"
