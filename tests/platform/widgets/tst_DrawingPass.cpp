#include "DrawingTestSupport.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingPass.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/RecordingDrawingContext.h"

#include <QPainter>
#include <QWidget>
#include <QtTest>
#include <stdexcept>

// A failing drawing pass stops drawing, leaves no context behind and is reported once, later.
class TestDrawingPass : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { setFailureReporter({}); }
    void failureStopsThePassAndIsReportedOnce();
    void eachViewIsReportedOnItsOwn();
    void renderIntoScalesPlacesAndClipsTheView();

private:
    QStringList m_reports;
};

void TestDrawingPass::init()
{
    m_reports.clear();
    setFailureReporter([this](QWidget*, const QString&, const QString& reason) { m_reports << reason; });
}

void TestDrawingPass::failureStopsThePassAndIsReportedOnce()
{
    QWidget view;
    RecordingDrawingContext context;
    auto failing = []() {
        BezierPath::bezierPathWithRect(QRectF(0, 0, 1, 1)).fill();
        throw std::runtime_error("no patient record");
        BezierPath::bezierPathWithRect(QRectF(0, 0, 2, 2)).fill();
    };
    QVERIFY(!DrawingPass::run(&view, context, failing));
    QCOMPARE(DrawingContext::current(), nullptr);
    QCOMPARE(context.operations().size(), 1);
    // Not from inside the pass: the report waits for the event loop.
    QVERIFY(m_reports.isEmpty());
    QTRY_COMPARE(m_reports, QStringList{QStringLiteral("no patient record")});

    // Every later frame fails the same way: no further report.
    QVERIFY(!DrawingPass::run(&view, context, failing));
    QVERIFY(!DrawingPass::run(&view, context, failing));
    QCoreApplication::processEvents();
    QCOMPARE(m_reports.size(), 1);

    // After a good pass a new failure is news again.
    QVERIFY(DrawingPass::run(&view, context, []() {}));
    QVERIFY(!DrawingPass::run(&view, context, []() { throw 42; }));
    QTRY_COMPARE(m_reports.size(), 2);
    QVERIFY(!m_reports.last().isEmpty());
}

void TestDrawingPass::eachViewIsReportedOnItsOwn()
{
    QWidget first;
    QWidget second;
    RecordingDrawingContext context;
    auto failing = []() { throw std::logic_error("bad range"); };
    QVERIFY(!DrawingPass::run(&first, context, failing));
    QVERIFY(!DrawingPass::run(&second, context, failing));
    QTRY_COMPARE(m_reports.size(), 2);
}

void TestDrawingPass::renderIntoScalesPlacesAndClipsTheView()
{
    QWidget view;
    view.resize(100, 50);
    QImage image = DrawingTestSupport::whiteImage(240, 240);
    {
        QPainter painter(&image);
        // The view fits the target twice over in height, so it is scaled by 2 and sits at the target's
        // top-left.
        QVERIFY(DrawingPass::renderInto(&view, painter, QRectF(10, 20, 200, 200), []() {
            Color::blueColor().set();
            BezierPath::bezierPathWithRect(QRectF(0, 0, 100, 50)).fill();
            // Outside the view: clipped away.
            BezierPath::bezierPathWithRect(QRectF(100, 0, 20, 80)).fill();
            BezierPath::bezierPathWithRect(QRectF(0, 50, 20, 20)).fill();
        }));
        QVERIFY(DrawingContext::current() == nullptr);
        // The painter is handed back as it was: later drawing is neither scaled nor clipped.
        QVERIFY(!painter.hasClipping());
        painter.fillRect(QRectF(0, 230, 5, 5), Qt::blue);
    }
    const QString difference = DrawingTestSupport::compareCoverage(
        image, QRegion(10, 20, 200, 100) | QRegion(0, 230, 5, 5), Qt::blue);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestDrawingPass)
#include "tst_DrawingPass.moc"
