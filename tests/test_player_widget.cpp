// placeholder
#include <QTest>
class TestPlayerWidget : public QObject { Q_OBJECT private Q_SLOTS: void nothing() { QVERIFY(true); } };
QTEST_MAIN(TestPlayerWidget)
#include "test_player_widget.moc"
