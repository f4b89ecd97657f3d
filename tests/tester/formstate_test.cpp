#include <QTest>
class X : public QObject {
    Q_OBJECT
};
QTEST_MAIN(X)
#include "formstate_test.moc"
