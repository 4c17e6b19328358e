/*
 * Draws the same scenes into a recording and onto an image, then checks the recorded operations
 * and that a replay gives the same pixels. Drawing calls take no context argument: they go to the
 * current one, which a scope object installs for the length of a block. Each recording is
 * therefore declared outside its drawing block and read after it. Nested contexts and nested
 * graphics states are checked for being put back in reverse order.
 */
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
    // The text brings its own colour in its attributes, so it is blue although red is the current
    // colour. Tab and carriage return stay in one string and one operation.
    drawAtPoint(QStringLiteral("Age\t7y 3m\rNotes"), {50, 50},
                {Font::labelFontOfSize(9), Color::blueColor()});
    // Changes the fill colour and leaves the stroke colour red, which lets the recording test tell
    // the two apart.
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
    void clipHoldsUntilItsStateIsRestored_data();
    void clipHoldsUntilItsStateIsRestored();
};

void TestRecordingDrawingContext::recordsOperationsWithTheirColours()
{
    RecordingDrawingContext recording;
    {
        DrawingContextScope scope(recording);
        drawScene();
    }
    const QList<DrawingOperation>& operations = recording.operations();
    // Setting a colour is not an operation of its own; each operation carries the colour in force
    // when it was made.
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
        // Declared after the painter, so it is destroyed first, while the painter still exists.
        // Both must be gone before the image is compared.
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
        // No scope is needed here, because replay() is handed its target directly.
        PainterDrawingContext context(painter);
        recording.replay(context);
    }
    // Two blank images would be equal too, so the scene must first be shown to have left ink.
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
            // Declared after its context, so the outer context is current again before the inner
            // one is destroyed.
            DrawingContextScope innerScope(inner);
            QCOMPARE(DrawingContext::current(), &inner);
            // A new context starts black, whatever the outer one holds.
            QCOMPARE(inner.fillColor(), Color::blackColor());
            BezierPath::bezierPathWithRect(QRectF(0, 0, 1, 1)).fill();
            QCOMPARE(inner.operations().size(), 1);
        }
        QCOMPARE(DrawingContext::current(), &outer);
        // The inner fill went to the inner context alone, and the outer one kept its own red.
        QCOMPARE(outer.operations().size(), 0);
        QCOMPARE(outer.fillColor(), Color::redColor());
    }
    QCOMPARE(DrawingContext::current(), nullptr);
}

void TestRecordingDrawingContext::clipHoldsUntilItsStateIsRestored_data()
{
    QTest::addColumn<qreal>("pixelRatio");
    // At 2x, logical and device coordinates differ, so a clip applied in the wrong ones would
    // cover other pixels.
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

void TestRecordingDrawingContext::clipHoldsUntilItsStateIsRestored()
{
    QFETCH(qreal, pixelRatio);
    // Blue everywhere within a nested clip, then red everywhere once both states are restored; a restore
    // too many changes nothing.
    const QRectF all(0, 0, 120, 90);
    auto scene = [&] {
        Color::greenColor().set();
        {
            GraphicsStateScope outer;
            rectClip(QRectF(10, 10, 60, 60));
            {
                GraphicsStateScope inner;
                // Clips intersect: x 10 to 70 with 30 to 110, and y 10 to 70 with 20 to 50, leave
                // (30, 20, 40, 30). The fill below covers the whole area, so its visible part is
                // exactly that overlap.
                rectClip(QRectF(30, 20, 80, 30));
                Color::blueColor().set();
                BezierPath::bezierPathWithRect(all).fill();
            }
            // The inner restore brought back the colour saved with it.
            BezierPath::bezierPathWithRect(QRectF(10, 60, 10, 10)).fill();
        }
        // Both scopes have restored their states by now, so this is the one restore too many. The
        // expected list of kinds shows that it is not recorded either.
        DrawingContext::current()->restoreGraphicsState();
        Color::redColor().setFill();
        // Lies outside both clips, so it shows only if the outer clip is gone.
        BezierPath::bezierPathWithRect(QRectF(100, 70, 20, 20)).fill();
    };
    RecordingDrawingContext recording;
    {
        DrawingContextScope scope(recording);
        scene();
    }
    QStringList kinds;
    // The first word of a description names the kind of operation.
    for (const DrawingOperation& operation : recording.operations())
        kinds << operation.description().section(u' ', 0, 0);
    QCOMPARE(kinds,
             QStringList({"save", "clip", "save", "clip", "fill", "restore", "fill", "restore", "fill"}));
    // The clip is recorded as it was asked for, 80 wide, not cut down to the overlap with the
    // outer one.
    QCOMPARE(recording.operations().at(3).rect, QRectF(30, 20, 80, 30));
    // Index 6 is the fill after the inner restore, where blue has given way to the saved green.
    QCOMPARE(recording.operations().at(6).color, Color::greenColor());
    QCOMPARE(recording.savedStateCount(), 0);
    // The three fills; saves, clips and restores do not count as painting.
    QCOMPARE(recording.paintingOperations().size(), 3);

    // The image has 240 x 180 pixels at 2x, while the device pixel ratio keeps the scene's
    // coordinates at 120 x 90.
    QImage direct(QSize(120, 90) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(pixelRatio);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        PainterContextGuard guard(painter);
        scene();
    }
    // Blue exactly where both clips overlap, green in the outer clip's corner, red outside every clip.
    const QImage unscaled = direct.scaled(120, 90);
    QRegion expectedBlue(QRect(30, 20, 40, 30));
    // The crop ends at x = 100 and y = 60, which leaves out the green square (y from 60) and the
    // red one (from 100, 70), so that blue is the only ink compared.
    QCOMPARE(compareCoverage(unscaled.copy(0, 0, 100, 60), expectedBlue, Qt::blue), QString());
    QCOMPARE(unscaled.pixelColor(15, 65), QColor(Qt::green));
    QCOMPARE(unscaled.pixelColor(110, 80), QColor(Qt::red));

    // Size, ratio, format and background match those of the direct image, so a difference can come
    // only from the replay.
    QImage replayed(direct.size(), QImage::Format_ARGB32_Premultiplied);
    replayed.setDevicePixelRatio(pixelRatio);
    replayed.fill(Qt::white);
    {
        QPainter painter(&replayed);
        PainterDrawingContext context(painter);
        recording.replay(context);
    }
    QCOMPARE(replayed, direct);
}

QTEST_MAIN(TestRecordingDrawingContext)
#include "tst_RecordingDrawingContext.moc"
