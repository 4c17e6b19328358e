#include "DrawingTestSupport.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/RecordingDrawingContext.h"
#include "platform/widgets/StringDrawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtTest>

using namespace DrawingTestSupport;

namespace {

// A scene that uses every kind of operation, colours set between them as drawing code does.
void drawScene()
{
    Color::grayColor().set();
    BezierPath line;
    line.setLineWidth(3);
    line.moveToPoint({10, 10});
    line.lineToPoint({60, 40});
    line.lineToPoint({90, 10});
    line.stroke();
    Color::redColor().set();
    BezierPath::bezierPathWithOvalInRect(QRectF(20, 50, 20, 20)).fill();
    drawAtPoint(QStringLiteral("Age\t7y 3m\rNotes"), {50, 50},
                {Font::labelFontOfSize(9), Color::blueColor()});
    Color::greenColor().setFill();
    frameRect(QRectF(0, 0, 120, 90));
}

} // namespace

// The recording context keeps exactly what a pass asked for, and painting a replay gives the same pixels
// as painting directly.
class TestRecordingDrawingContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"))); }
    void recordsOperationsWithTheirColours();
    void replayPaintsWhatDirectPaintingPaints();
    void scopesNestAndRestore();
};

void TestRecordingDrawingContext::recordsOperationsWithTheirColours()
{
    RecordingDrawingContext recording;
    {
        DrawingContextScope scope(recording);
        drawScene();
    }
    const QList<DrawingOperation>& operations = recording.operations();
    QCOMPARE(operations.size(), 4);

    QCOMPARE(operations[0].kind, DrawingOperation::Kind::Stroke);
    QCOMPARE(operations[0].color, Color::grayColor());
    QCOMPARE(operations[0].lineWidth(), 3.0);
    QCOMPARE(operations[0].points(), (QList<QPointF>{{10, 10}, {60, 40}, {90, 10}}));

    QCOMPARE(operations[1].kind, DrawingOperation::Kind::Fill);
    QCOMPARE(operations[1].color, Color::redColor());
    QCOMPARE(operations[1].path, BezierPath::bezierPathWithOvalInRect(QRectF(20, 50, 20, 20)));

    QCOMPARE(operations[2].kind, DrawingOperation::Kind::Text);
    QCOMPARE(operations[2].text, QStringLiteral("Age\t7y 3m\rNotes"));
    QCOMPARE(operations[2].point, QPointF(50, 50));
    QCOMPARE(operations[2].fontPixelSize(), 9);
    QCOMPARE(operations[2].color, Color::blueColor());

    // setFill() changed the fill colour only; a frame is drawn in the fill colour.
    QCOMPARE(operations[3].kind, DrawingOperation::Kind::FrameRect);
    QCOMPARE(operations[3].rect, QRectF(0, 0, 120, 90));
    QCOMPARE(operations[3].color, Color::greenColor());
    QCOMPARE(recording.strokeColor(), Color::redColor());

    QCOMPARE(recording.operations(DrawingOperation::Kind::Fill).size(), 1);
    QVERIFY(recording.description().contains(QStringLiteral("stroke w=3 rgba(0.5,0.5,0.5,1) M(10,10)")));
}

void TestRecordingDrawingContext::replayPaintsWhatDirectPaintingPaints()
{
    QImage direct = whiteImage(120, 90);
    {
        QPainter painter(&direct);
        PainterContextGuard guard(painter);
        drawScene();
    }
    RecordingDrawingContext recording;
    {
        DrawingContextScope scope(recording);
        drawScene();
    }
    QImage replayed = whiteImage(120, 90);
    {
        QPainter painter(&replayed);
        PainterDrawingContext context(painter);
        recording.replay(context);
    }
    QVERIFY(!inkBounds(direct).isEmpty());
    QCOMPARE(replayed, direct);
}

void TestRecordingDrawingContext::scopesNestAndRestore()
{
    QCOMPARE(DrawingContext::current(), nullptr);
    RecordingDrawingContext outer;
    {
        DrawingContextScope outerScope(outer);
        Color::redColor().set();
        {
            RecordingDrawingContext inner;
            DrawingContextScope innerScope(inner);
            QCOMPARE(DrawingContext::current(), &inner);
            // A new context starts black, whatever the outer one holds.
            QCOMPARE(inner.fillColor(), Color::blackColor());
            BezierPath::bezierPathWithRect(QRectF(0, 0, 1, 1)).fill();
            QCOMPARE(inner.operations().size(), 1);
        }
        QCOMPARE(DrawingContext::current(), &outer);
        QCOMPARE(outer.operations().size(), 0);
        QCOMPARE(outer.fillColor(), Color::redColor());
    }
    QCOMPARE(DrawingContext::current(), nullptr);
}

QTEST_MAIN(TestRecordingDrawingContext)
#include "tst_RecordingDrawingContext.moc"
