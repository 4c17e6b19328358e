// A scroll bar repainted when what it shows changes (range, value, handle length) and not for a new
// single step, which is not drawn.
#include "clinic/SteadyScrollBar.h"

#include <QPaintEvent>
#include <QtTest>
#include <functional>

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Counts the paint event before the watched object handles it; the base class returns false,
    // so the event still goes on and the bar paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

using Change = std::function<void(QScrollBar&)>;
// QTest can carry a type in a data column only if the meta-type system knows it, which a
// std::function is not by itself.
Q_DECLARE_METATYPE(Change)

class TestSteadyScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void repaintedWhenItsLookChanges_data();
    void repaintedWhenItsLookChanges();
};

void TestSteadyScrollBar::repaintedWhenItsLookChanges_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("repainted");

    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const char* name = orientation == Qt::Vertical ? "vertical" : "horizontal";
        QTest::addRow("%s: another single step", name)
            << orientation << Change([](QScrollBar& bar) { bar.setSingleStep(bar.singleStep() + 3); })
            << false;
        // Handle length follows page step / (range + page step): 100/1100 is about 9% of the
        // groove, 300/1300 about 23%.
        QTest::addRow("%s: another page step", name)
            << orientation << Change([](QScrollBar& bar) { bar.setPageStep(bar.pageStep() * 3); }) << true;
        QTest::addRow("%s: another page step, then the first again", name)
            << orientation << Change([](QScrollBar& bar) {
                   const int step = bar.pageStep();
                   bar.setPageStep(step * 3);
                   // Lets the bar paint the tripled step before it is set back; otherwise both
                   // changes could fall into one update that ends where it began.
                   QCoreApplication::processEvents();
                   bar.setPageStep(step);
               })
            << true;
        QTest::addRow("%s: another range", name)
            << orientation << Change([](QScrollBar& bar) { bar.setMaximum(bar.maximum() * 2); }) << true;
        // 300 becomes 500, still inside 0 to 1000, so the value is not clamped.
        QTest::addRow("%s: another value", name)
            << orientation << Change([](QScrollBar& bar) { bar.setValue(bar.value() + 200); }) << true;
    }
}

void TestSteadyScrollBar::repaintedWhenItsLookChanges()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(Change, change);
    QFETCH(bool, repainted);
    SteadyScrollBar bar(orientation);
    // The range comes before the value: against the default maximum of 99, 300 would be clamped.
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.setSingleStep(10);
    bar.setValue(300);
    bar.resize(orientation == Qt::Vertical ? QSize(16, 300) : QSize(300, 16));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Lets paints left over from showing the window finish before counting starts.
    QTest::qWait(50);
    PaintCounter counter;
    bar.installEventFilter(&counter);
    const QImage before = bar.grab().toImage();
    // grab() renders the bar through a paint event of its own, which the filter has counted.
    counter.paints = 0;
    change(bar);
    QTest::qWait(50);
    // Updates can be merged, so only whether it painted is compared, not how often.
    QCOMPARE(counter.paints > 0, repainted);
    if (!repainted) {
        // Nothing it shows moved: what it would paint now is what is on the screen.
        QCOMPARE(bar.grab().toImage(), before);
    }
}

QTEST_MAIN(TestSteadyScrollBar)
#include "tst_SteadyScrollBar.moc"
