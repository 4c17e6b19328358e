/*
 * Checks that the colour setters act on whichever drawing context is current. A
 * DrawingContextScope makes a recording context current, a setter runs, and the colour of the
 * recorded fill and stroke shows what it changed. With no context current, the same setters must
 * have no effect, not even on a context created later.
 */
#include "frameworks/mintleaf/MLGraphics.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/RecordingDrawingContext.h"

#include <QtTest>
#include <functional>

using Setter = void (*)();
// Test data columns hold values as QVariant, which needs these types known to the meta-type
// system.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Color)

namespace {

// Plain mean of the three components, from 0 for black to 1 for white.
double lightness(const Color& color)
{
    return (color.redComponent() + color.greenComponent() + color.blueComponent()) / 3.0;
}

} // namespace

// The graph colours become the current fill and stroke colour.
class TestMLGraphics : public QObject
{
    Q_OBJECT

private slots:
    void setsFillAndStroke_data();
    void setsFillAndStroke();
    void faintTintsArePale();
    void doesNothingOutsideAPass();
};

void TestMLGraphics::setsFillAndStroke_data()
{
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<Color>("expected");
    // Black and gray are compared with literal values, the faint tints with their own accessors;
    // faintTintsArePale then bounds those.
    QTest::newRow("black") << Setter(&MLGraphics::setColorBlack) << Color(0, 0, 0);
    QTest::newRow("gray") << Setter(&MLGraphics::setColorGray) << Color(0.5, 0.5, 0.5);
    QTest::newRow("faint blue") << Setter(&MLGraphics::setColorFaintBlue) << MLGraphics::faintBlueColor();
    QTest::newRow("faint gray") << Setter(&MLGraphics::setColorFaintGray) << MLGraphics::faintGrayColor();
}

void TestMLGraphics::setsFillAndStroke()
{
    QFETCH(Setter, setter);
    QFETCH(Color, expected);
    RecordingDrawingContext context;
    DrawingContextScope scope(context);
    // Starts from red, so a setter that changed just the fill or just the stroke colour would
    // leave red in one of the two operations.
    Color::redColor().set();
    setter();
    BezierPath::bezierPathWithOvalInRect(QRectF(0, 0, 20, 20)).fill();
    BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({10, 0});
    line.stroke();
    QCOMPARE(context.operations().size(), 2);
    QCOMPARE(context.operations()[0].color, expected);
    QCOMPARE(context.operations()[1].color, expected);
}

void TestMLGraphics::faintTintsArePale()
{
    // A disc or band behind a black mark or coloured bars has to be light enough to keep them readable.
    QVERIFY(lightness(MLGraphics::faintBlueColor()) > 0.8);
    QVERIFY(lightness(MLGraphics::faintGrayColor()) > 0.8);
    // The tint has to stay recognisably blue, not merely pale.
    QVERIFY(MLGraphics::faintBlueColor().blueComponent() > MLGraphics::faintBlueColor().redComponent());
    const Color gray = MLGraphics::faintGrayColor();
    QCOMPARE(gray.redComponent(), gray.greenComponent());
    QCOMPARE(gray.greenComponent(), gray.blueComponent());
    // Equal components make it neutral, and this keeps it distinct from white.
    QVERIFY(lightness(gray) < 1.0);
}

void TestMLGraphics::doesNothingOutsideAPass()
{
    QCOMPARE(DrawingContext::current(), nullptr);
    MLGraphics::setColorBlack();
    MLGraphics::setColorGray();
    MLGraphics::setColorFaintBlue();
    MLGraphics::setColorFaintGray();
    // The next pass still starts black.
    RecordingDrawingContext context;
    QCOMPARE(context.fillColor(), Color::blackColor());
}

QTEST_MAIN(TestMLGraphics)
#include "tst_MLGraphics.moc"
