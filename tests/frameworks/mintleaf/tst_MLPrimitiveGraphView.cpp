#include "frameworks/mintleaf/MLPrimitiveGraphView.h"

#include <QtTest>
#include <limits>

// The axis ranges: their defaults and exact storage.
class TestMLPrimitiveGraphView : public QObject
{
    Q_OBJECT

private slots:
    void defaultsHoldEveryScore();
    void settersStoreExactlyWhatIsPassed_data();
    void settersStoreExactlyWhatIsPassed();
};

void TestMLPrimitiveGraphView::defaultsHoldEveryScore()
{
    const MLPrimitiveGraphView view;
    QCOMPARE(view.minX(), 0.0);
    QCOMPARE(view.maxX(), 20.0);
    QCOMPARE(view.minY(), 0.0);
    QCOMPARE(view.maxY(), 25.0);
}

void TestMLPrimitiveGraphView::settersStoreExactlyWhatIsPassed_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("fraction of a year") << 0.1 + 0.2; // 0.30000000000000004 must stay that
    QTest::newRow("months as years") << 7.0 / 12.0;
    QTest::newRow("negative") << -3.25;
    QTest::newRow("wide range") << 130.0;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
}

void TestMLPrimitiveGraphView::settersStoreExactlyWhatIsPassed()
{
    QFETCH(double, value);
    MLPrimitiveGraphView view;
    view.setMinX(value);
    view.setMaxX(value * 2);
    view.setMinY(-value);
    view.setMaxY(value + 1);
    // Bit for bit: the contribution graph's bar width is computed from these.
    QVERIFY(view.minX() == value);
    QVERIFY(view.maxX() == value * 2);
    QVERIFY(view.minY() == -value);
    QVERIFY(view.maxY() == value + 1);
}

QTEST_MAIN(TestMLPrimitiveGraphView)
#include "tst_MLPrimitiveGraphView.moc"
