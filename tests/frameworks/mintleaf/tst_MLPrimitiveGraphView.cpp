/*
 * A freshly built view, read through a const object before any setter runs, must span 0 to 20 on x
 * and 0 to 25 on y.
 */
#include "frameworks/mintleaf/MLPrimitiveGraphView.h"

#include <QtTest>

// The axis ranges' defaults.
class TestMLPrimitiveGraphView : public QObject
{
    Q_OBJECT

private slots:
    void defaultsHoldEveryScore();
};

void TestMLPrimitiveGraphView::defaultsHoldEveryScore()
{
    const MLPrimitiveGraphView view;
    QCOMPARE(view.minX(), 0.0);
    QCOMPARE(view.maxX(), 20.0);
    QCOMPARE(view.minY(), 0.0);
    QCOMPARE(view.maxY(), 25.0);
}

QTEST_MAIN(TestMLPrimitiveGraphView)
#include "tst_MLPrimitiveGraphView.moc"
