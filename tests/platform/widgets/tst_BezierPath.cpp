#include "DrawingTestSupport.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DiscWriter.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/StringDrawing.h"

#include <QPainter>
#include <QtMath>
#include <QtTest>
#include <cmath>
#include <limits>
#include <utility>

using namespace DrawingTestSupport;

Q_DECLARE_METATYPE(BezierPath)
Q_DECLARE_METATYPE(Color)

namespace {

QImage paint(const std::function<void()>& draw, int width = 60, int height = 60)
{
    QImage image = whiteImage(width, height);
    QPainter painter(&image);
    PainterContextGuard guard(painter);
    draw();
    return image;
}

BezierPath line(std::initializer_list<QPointF> points, double width)
{
    BezierPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveToPoint(point);
        else
            path.lineToPoint(point);
        first = false;
    }
    path.setLineWidth(width);
    return path;
}

} // namespace

// NSBezierPath's defaults and the painting they give, checked on pixels.
class TestBezierPath : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void strokeCoverage_data();
    void strokeCoverage();
    void miterJoins_data();
    void miterJoins();
    void bevelledJoinLeavesNoGap();
    void closedPathBevelsEverySharpCorner();
    void stylesFollowEachStroke();
    void painterStateReturnsWhenThePassEnds();
    void nonPositiveWidths();
    void lineReachingFarPastTheImage_data();
    void lineReachingFarPastTheImage();
    void fillUsesNonZeroWinding();
    void ovalFill();
    void ovalAfterOtherDrawingIsPaintedAgain();
    void straightSegmentsPaintAsQtPaintsThem_data();
    void straightSegmentsPaintAsQtPaintsThem();
    void waitingBarsKeepTheirOrder();
    void marksPaintAsQtPaintsThem_data();
    void marksPaintAsQtPaintsThem();
    void frameRectLiesInside_data();
    void frameRectLiesInside();
    void namedColours_data();
    void namedColours();
    void nothingHappensOutsideAPass();
    void elementsKeepWhatWasAdded();
};

void TestBezierPath::defaults()
{
    const BezierPath path;
    QCOMPARE(path.lineWidth(), 1.0);
    QCOMPARE(path.lineCapStyle(), BezierPath::LineCap::Butt);
    QCOMPARE(path.lineJoinStyle(), BezierPath::LineJoin::Miter);
    QCOMPARE(path.miterLimit(), 10.0);
    QVERIFY(path.isEmpty());
    QVERIFY(!path.hasCurrentPoint());
}

void TestBezierPath::strokeCoverage_data()
{
    QTest::addColumn<BezierPath>("path");
    QTest::addColumn<QRegion>("painted");

    // Flat caps: the stroke covers exactly the span between the end points, nothing beyond.
    QTest::newRow("horizontal 10..20, width 2") << line({{10, 50}, {20, 50}}, 2) << QRegion(10, 49, 10, 2);
    QTest::newRow("vertical, width 4") << line({{30, 10}, {30, 40}}, 4) << QRegion(28, 10, 4, 30);
    QTest::newRow("reversed direction") << line({{20, 50}, {10, 50}}, 2) << QRegion(10, 49, 10, 2);
    BezierPath unitWidth = line({{10, 20.5}, {40, 20.5}}, 1);
    QTest::newRow("default width 1") << unitWidth << QRegion(10, 20, 30, 1);
    // A square cap would paint a 10 by 10 square here.
    QTest::newRow("zero-length segment") << line({{30, 30}, {30, 30}}, 10) << QRegion();
    QTest::newRow("zero-length segment then a line")
        << line({{10, 50}, {10, 50}, {20, 50}}, 2) << QRegion(10, 49, 10, 2);
    QTest::newRow("repeated point inside a line")
        << line({{10, 50}, {15, 50}, {15, 50}, {20, 50}}, 2) << QRegion(10, 49, 10, 2);
    QTest::newRow("two zero-length segments of one bar")
        << line({{30, 40}, {30, 40}, {30, 40}}, 10) << QRegion();
    BezierPath moveOnly;
    moveOnly.moveToPoint({10, 10});
    QTest::newRow("move only") << moveOnly << QRegion();
}

void TestBezierPath::strokeCoverage()
{
    QFETCH(BezierPath, path);
    QFETCH(QRegion, painted);
    const QImage image = paint([&]() {
        Color::blackColor().set();
        path.stroke();
    });
    const QString difference = compareCoverage(image, painted, Qt::black);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestBezierPath::miterJoins_data()
{
    QTest::addColumn<double>("angleDegrees");
    QTest::addColumn<bool>("mitered");
    // A miter is kept while 1 / sin(angle / 2) stays within the miter limit of 10, that is for angles
    // down to about 11.5 degrees; below that the join is bevelled.
    QTest::newRow("90 degrees") << 90.0 << true;
    QTest::newRow("20 degrees") << 20.0 << true;
    QTest::newRow("12 degrees, miter 9.6 widths") << 12.0 << true;
    QTest::newRow("11 degrees, miter 10.4 widths") << 11.0 << false;
    QTest::newRow("4 degrees") << 4.0 << false;
}

void TestBezierPath::miterJoins()
{
    QFETCH(double, angleDegrees);
    QFETCH(bool, mitered);
    const double width = 4.0;
    const QPointF joint(150, 100);
    const double angle = qDegreesToRadians(angleDegrees);
    // Incoming along +x, outgoing back towards the left at `angle` from the incoming line.
    const QPointF start = joint - QPointF(120, 0);
    const QPointF end = joint + QPointF(-120 * std::cos(angle), -120 * std::sin(angle));
    const QImage image = paint(
        [&]() {
            BezierPath path = line({start, joint, end}, width);
            path.stroke();
        },
        220, 200);
    // The miter tip lies on the bisector outside the corner, (width / 2) / sin(angle / 2) from the joint.
    const QPointF outward(std::cos(angle / 2.0), std::sin(angle / 2.0));
    const double tipDistance = (width / 2.0) / std::sin(angle / 2.0);
    // Three quarters of the way to the tip: inside a miter, well outside a bevel (which reaches only
    // (width / 2) * sin(angle / 2) from the joint) and outside a round join.
    const QPointF probe = joint + outward * (0.75 * tipDistance);
    const QPoint pixel(int(std::floor(probe.x())), int(std::floor(probe.y())));
    const bool painted = image.pixel(pixel) != QColor(Qt::white).rgb();
    QVERIFY2(
        painted == mitered,
        qPrintable(QStringLiteral("pixel (%1,%2) painted: %3").arg(pixel.x()).arg(pixel.y()).arg(painted)));
}

void TestBezierPath::bevelledJoinLeavesNoGap()
{
    // A right angle with a miter limit of 1.3 (its miter is 1.41 widths long) is bevelled: the corner is cut
    // straight, (width / 2) * sin(45 degrees) = 3.5 units out from the joint along the bisector.
    const QImage image = paint([]() {
        BezierPath path = line({{10, 50}, {50, 50}, {50, 10}}, 10);
        path.setMiterLimit(1.3);
        path.stroke();
    });
    const QPointF outward(M_SQRT1_2, M_SQRT1_2);
    const QPointF inBevel = QPointF(50, 50) + outward * 2.0;
    const QPointF beyondBevel = QPointF(50, 50) + outward * 5.0;
    QCOMPARE(QColor(image.pixel(inBevel.toPoint())), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(beyondBevel.toPoint())), QColor(Qt::white));
}

void TestBezierPath::closedPathBevelsEverySharpCorner()
{
    // A flat diamond, closed: its left and right corners (about 10 degrees) are bevelled, its top and
    // bottom corners (about 170 degrees) mitered. A closed loop is split at each bevel, so every edge must
    // still be painted and neither sharp corner may grow a miter spike.
    const QPointF left(20, 100), top(110, 92), right(200, 100), bottom(110, 108);
    const double width = 4.0;
    const QImage image = paint(
        [&]() {
            BezierPath path = line({left, top, right, bottom}, width);
            path.closePath();
            path.stroke();
        },
        220, 200);
    for (const auto& [from, to] : {std::pair{left, top}, {top, right}, {right, bottom}, {bottom, left}}) {
        const QPoint middle = ((from + to) / 2.0).toPoint();
        QVERIFY2(QColor(image.pixel(middle)) == QColor(Qt::black),
                 qPrintable(QStringLiteral("edge middle (%1,%2)").arg(middle.x()).arg(middle.y())));
    }
    // Half the corner angle is atan(8 / 90); a miter would reach (width / 2) / sin of it beyond the corner.
    const double tipDistance = (width / 2.0) / std::sin(std::atan(8.0 / 90.0));
    const QPoint beyondLeft = (left - QPointF(0.75 * tipDistance, 0)).toPoint();
    const QPoint beyondRight = (right + QPointF(0.75 * tipDistance, 0)).toPoint();
    QCOMPARE(QColor(image.pixel(beyondLeft)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(beyondRight)), QColor(Qt::white));
    QCOMPARE(inkBounds(image).left(), int(left.x()) - 1);
}

void TestBezierPath::stylesFollowEachStroke()
{
    // Strokes that alternate colours and widths each paint in their own, also when the painter's pen was
    // changed behind the context's back between them.
    QImage image = whiteImage(60, 60);
    {
        QPainter painter(&image);
        PainterContextGuard guard(painter);
        Color::redColor().set();
        line({{10, 5}, {10, 55}}, 2).stroke();
        Color::blueColor().set();
        line({{30, 5}, {30, 55}}, 6).stroke();
        painter.setPen(QPen(Qt::green, 20, Qt::DashLine, Qt::SquareCap));
        Color::redColor().set();
        line({{50, 5}, {50, 55}}, 2).stroke();
        BezierPath::bezierPathWithOvalInRect(QRectF(40, 0, 4, 4)).fill();
    }
    QRegion red = QRegion(9, 5, 2, 50) | QRegion(49, 5, 2, 50);
    const QRegion blue(27, 5, 6, 50);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 38; ++x) {
            const QPoint p(x, y);
            const QColor expected = red.contains(p) ? Qt::red : blue.contains(p) ? Qt::blue : Qt::white;
            QVERIFY2(QColor(image.pixel(p)) == expected, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
        for (int x = 46; x < image.width(); ++x) {
            const QPoint p(x, y);
            const QColor expected = red.contains(p) ? Qt::red : Qt::white;
            QVERIFY2(QColor(image.pixel(p)) == expected, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
    }
    QCOMPARE(QColor(image.pixel(42, 2)), QColor(Qt::red));
}

void TestBezierPath::painterStateReturnsWhenThePassEnds()
{
    QImage image = whiteImage(60, 60);
    QPainter painter(&image);
    const QPen pen(Qt::magenta, 7, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    const QBrush brush(Qt::cyan, Qt::Dense3Pattern);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPainter::RenderHints hints = painter.renderHints();
    {
        PainterDrawingContext context(painter);
        DrawingContextScope scope(context);
        line({{10, 10}, {50, 10}}, 3).stroke();
        line({{10, 20}, {30, 20}, {30, 40}}, 3).stroke();
        BezierPath::bezierPathWithOvalInRect(QRectF(40, 40, 10, 10)).fill();
        BezierPath::bezierPathWithRect(QRectF(0, 50, 5, 5)).fill();
        frameRect(QRectF(0, 0, 60, 60));
        drawAtPoint(QStringLiteral("x"), {5, 30});
        QVERIFY(painter.testRenderHint(QPainter::Antialiasing));
    }
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), brush);
    QCOMPARE(painter.renderHints(), hints);
}

void TestBezierPath::nonPositiveWidths()
{
    // Width 0 is the thinnest line the device shows: one pixel, not nothing and not the default width.
    QImage image = paint([]() { line({{10, 20.5}, {40, 20.5}}, 0).stroke(); });
    const QRect bounds = inkBounds(image);
    QVERIFY(!bounds.isEmpty());
    QVERIFY2(bounds.height() <= 2 && bounds.top() >= 19, qPrintable(QString::number(bounds.height())));

    for (double width :
         {-1.0, -100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        image = paint([width]() { line({{10, 20}, {40, 20}}, width).stroke(); });
        QVERIFY2(inkBounds(image).isEmpty(), qPrintable(QString::number(width)));
    }
}

void TestBezierPath::lineReachingFarPastTheImage_data()
{
    QTest::addColumn<double>("reach");
    QTest::addColumn<double>("scale");
    // Wide lines are stroked in bands of device pixels on images; only those on the image are painted.
    QTest::newRow("just past, 1x") << 300.0 << 1.0;
    QTest::newRow("just past, 2x") << 300.0 << 2.0;
    QTest::newRow("far past, 1x") << 1.0e7 << 1.0;
    QTest::newRow("far past, 2x") << 1.0e7 << 2.0;
}

void TestBezierPath::lineReachingFarPastTheImage()
{
    QFETCH(double, reach);
    QFETCH(double, scale);
    auto draw = [&](bool everything) {
        PainterDrawingContext::setDrawsEverything(everything);
        QImage image = whiteImage(int(120 * scale), int(60 * scale));
        {
            QPainter painter(&image);
            painter.scale(scale, scale);
            PainterContextGuard guard(painter);
            line({{-reach, 40}, {30, 10}, {70, 50}, {90, 12}, {reach, 30}}, 3).stroke();
        }
        PainterDrawingContext::setDrawsEverything(false);
        return image;
    };
    const QImage banded = draw(false);
    const QImage whole = draw(true);
    int differing = 0;
    for (int y = 0; y < banded.height(); ++y) {
        for (int x = 0; x < banded.width(); ++x)
            differing += banded.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
    }
    QCOMPARE(differing, 0);
    QVERIFY(inkBounds(banded).width() == banded.width());
}

void TestBezierPath::fillUsesNonZeroWinding()
{
    // Two overlapping rectangles in one path: an even-odd fill would leave their overlap empty.
    BezierPath path = BezierPath::bezierPathWithRect(QRectF(10, 10, 20, 20));
    path.appendBezierPathWithRect(QRectF(20, 20, 20, 20));
    const QImage image = paint([&]() {
        Color::blueColor().set();
        path.fill();
    });
    const QString difference =
        compareCoverage(image, QRegion(10, 10, 20, 20) | QRegion(20, 20, 20, 20), Qt::blue);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestBezierPath::ovalFill()
{
    const QImage image = paint([]() {
        Color::redColor().set();
        BezierPath::bezierPathWithOvalInRect(QRectF(10, 10, 20, 20)).fill();
    });
    QCOMPARE(image.pixel(20, 20), QColor(Qt::red).rgb());
    // The ellipse is inscribed in the rectangle: its corners stay empty and nothing lies outside it.
    QCOMPARE(image.pixel(11, 11), QColor(Qt::white).rgb());
    QCOMPARE(image.pixel(28, 28), QColor(Qt::white).rgb());
    QCOMPARE(inkBounds(image), QRect(10, 10, 20, 20));
}

// Equal marks on one pixel are painted only a few times, but a mark drawn after something else covered
// the earlier ones must show on top again.
void TestBezierPath::ovalAfterOtherDrawingIsPaintedAgain()
{
    const QRectF oval(10, 10, 20, 20);
    const QImage image = paint([&]() {
        Color::redColor().set();
        for (int i = 0; i < 8; ++i)
            BezierPath::bezierPathWithOvalInRect(oval).fill();
        Color::blueColor().set();
        BezierPath::bezierPathWithRect(QRectF(0, 0, 60, 60)).fill();
        Color::redColor().set();
        BezierPath::bezierPathWithOvalInRect(oval).fill();
    });
    QCOMPARE(image.pixel(20, 20), QColor(Qt::red).rgb());
    QCOMPARE(image.pixel(2, 2), QColor(Qt::blue).rgb());
}

void TestBezierPath::straightSegmentsPaintAsQtPaintsThem_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<double>("scale");
    // Where the painter clips when the context is made, and where the drawing clips (empty for none).
    QTest::addColumn<QRectF>("painterClip");
    QTest::addColumn<QRectF>("drawingClip");
    QTest::addColumn<bool>("across");

    const QRectF none;
    QTest::newRow("down") << QImage::Format_RGB32 << 1.0 << none << none << false;
    QTest::newRow("across") << QImage::Format_RGB32 << 1.0 << none << none << true;
    QTest::newRow("down, twice the size") << QImage::Format_RGB32 << 2.0 << none << none << false;
    QTest::newRow("down, 1.5 times the size") << QImage::Format_RGB32 << 1.5 << none << none << false;
    QTest::newRow("across on a transparent picture")
        << QImage::Format_ARGB32_Premultiplied << 1.0 << none << none << true;
    // On whole device pixels: written within them; elsewhere left to Qt.
    QTest::newRow("painter clipped on whole pixels")
        << QImage::Format_RGB32 << 2.0 << QRectF(10.5, 4, 20, 30) << none << false;
    QTest::newRow("painter clipped between pixels")
        << QImage::Format_RGB32 << 1.0 << QRectF(10.5, 4.25, 20, 30) << none << false;
    QTest::newRow("drawing clipped") << QImage::Format_RGB32 << 1.0 << none << QRectF(12, 3, 15, 25) << false;
    QTest::newRow("both clipped") << QImage::Format_ARGB32_Premultiplied << 2.0 << QRectF(9, 2, 30, 40)
                                  << QRectF(15, 6, 25, 22) << false;
}

void TestBezierPath::straightSegmentsPaintAsQtPaintsThem()
{
    QFETCH(QImage::Format, format);
    QFETCH(double, scale);
    QFETCH(QRectF, painterClip);
    QFETCH(QRectF, drawingClip);
    QFETCH(bool, across);

    // Overlapping bars of several widths at fractional places, ends between pixels, in opaque colours
    // over each other and over the background; one too thin to be a rectangle, and one not opaque.
    struct Bar
    {
        double at;
        double from;
        double to;
        double width;
        Color color;
    };
    const QList<Bar> bars{{10.3, 3.2, 40.7, 9.0, Color::redColor()},
                          // Over the one before, whole rows and a row's part of it.
                          {10.3, 10.5, 30.25, 9.0, Color::greenColor()},
                          {10.3, 24.0, 3.6, 9.0, Color::blueColor()},
                          {13.77, 40.7, 12.25, 9.0, Color::blueColor()},
                          {21.5, 5.0, 30.0, 4.4, Color::greenColor()},
                          {22.1, 30.0, 50.9, 1.7, Color::orangeColor()},
                          {30.0, 8.6, 20.3, 0.5, Color::purpleColor()},
                          {33.33, 0.4, 44.4, 12.0, Color::blackColor()},
                          // An alpha that is not a number paints nothing, as Qt takes it for 0.
                          {45.2, 2.5, 50.0, 6.0, {0.2, 0.4, 0.6, std::numeric_limits<double>::quiet_NaN()}}};
    auto point = [&](double at, double along) { return across ? QPointF(along, at) : QPointF(at, along); };
    auto canvas = [&]() {
        QImage image((QSizeF(60, 60) * scale).toSize(), format);
        image.fill(format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
        return image;
    };

    QImage drawn = canvas();
    {
        QPainter painter(&drawn);
        painter.scale(scale, scale);
        if (!painterClip.isEmpty())
            painter.setClipRect(painterClip);
        PainterContextGuard guard(painter);
        GraphicsStateScope state;
        if (!drawingClip.isEmpty())
            rectClip(drawingClip);
        for (const Bar& bar : bars) {
            bar.color.set();
            line({point(bar.at, bar.from), point(bar.at, bar.to)}, bar.width).stroke();
        }
    }
    QImage expected = canvas();
    {
        QPainter painter(&expected);
        painter.scale(scale, scale);
        if (!painterClip.isEmpty())
            painter.setClipRect(painterClip);
        if (!drawingClip.isEmpty())
            painter.setClipRect(drawingClip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Bar& bar : bars) {
            painter.setPen(QPen(bar.color.toQColor(), bar.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawLine(point(bar.at, bar.from), point(bar.at, bar.to));
        }
    }
    QCOMPARE(drawn, expected);
}

void TestBezierPath::waitingBarsKeepTheirOrder()
{
    // A bar written into the pixels waits for what comes next; whatever paints after it paints over it.
    const BezierPath bar = line({QPointF(20, 5), QPointF(20, 35)}, 10);
    QImage image = whiteImage(40, 40);
    {
        QPainter painter(&image);
        PainterContextGuard outer(painter);
        Color::redColor().set();
        bar.stroke();
        {
            // A pass nested in this one, as a view rendered into another's painter.
            PainterContextGuard inner(painter);
            Color::blueColor().set();
            bar.stroke();
        }
        Color::greenColor().set();
        bar.stroke();
        // Painting on the painter itself, over the left half.
        outer.context().painter().fillRect(QRectF(0, 0, 20, 40), Qt::black);
    }
    QCOMPARE(image.pixel(17, 20), QColor(Qt::black).rgb());
    QCOMPARE(image.pixel(22, 20), QColor(Qt::green).rgb());

    image = whiteImage(40, 40);
    {
        QPainter painter(&image);
        PainterContextGuard outer(painter);
        Color::redColor().set();
        bar.stroke();
        {
            PainterContextGuard inner(painter);
            Color::blueColor().set();
            bar.stroke();
        }
    }
    QCOMPARE(image.pixel(22, 20), QColor(Qt::blue).rgb());
}

void TestBezierPath::marksPaintAsQtPaintsThem_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<double>("scale");
    // The picture's device pixel ratio, as the views' cached pictures have on high-density screens.
    QTest::addColumn<double>("ratio");
    // Where the painter clips when the context is made, and where the drawing clips (empty for none).
    QTest::addColumn<QRectF>("painterClip");
    QTest::addColumn<QRectF>("drawingClip");
    // How many column pieces the marks are written in (0: as the cores and the work give).
    QTest::addColumn<int>("pieces");

    const QRectF none;
    const QImage::Format argb = QImage::Format_ARGB32_Premultiplied;
    const QImage::Format rgb = QImage::Format_RGB32;
    QTest::newRow("screen") << argb << 1.0 << 1.0 << none << none << 0;
    QTest::newRow("high-density screen") << argb << 1.0 << 2.0 << none << none << 0;
    QTest::newRow("export") << rgb << 2.0 << 1.0 << none << none << 0;
    QTest::newRow("1.5 times the size") << rgb << 1.5 << 1.0 << none << none << 0;
    // On whole device pixels: written within them; elsewhere left to Qt.
    QTest::newRow("painter clipped on whole pixels")
        << argb << 2.0 << 1.0 << QRectF(10.5, 4, 20, 30) << none << 0;
    QTest::newRow("painter clipped between pixels")
        << rgb << 1.0 << 1.0 << QRectF(10.5, 4.25, 20, 30) << none << 0;
    QTest::newRow("drawing clipped") << rgb << 1.0 << 1.0 << none << QRectF(12, 3, 15, 25) << 0;
    QTest::newRow("both clipped") << argb << 2.0 << 1.0 << QRectF(9, 2, 30, 40) << QRectF(15, 6, 25, 22) << 0;
    QTest::newRow("both clipped, high-density screen")
        << argb << 1.0 << 2.0 << QRectF(9.5, 2, 30, 40) << QRectF(15, 6.5, 25, 22) << 0;
    // The marks between the bars written by threads, each into its own columns.
    QTest::newRow("screen, on cores") << argb << 1.0 << 1.0 << none << none << 3;
    QTest::newRow("export, on cores") << rgb << 2.0 << 1.0 << none << none << 5;
    QTest::newRow("high-density screen, on cores") << argb << 1.0 << 2.0 << none << none << 4;
    QTest::newRow("both clipped, on cores")
        << argb << 2.0 << 1.0 << QRectF(9, 2, 30, 40) << QRectF(15, 6, 25, 22) << 2;
}

void TestBezierPath::marksPaintAsQtPaintsThem()
{
    QFETCH(QImage::Format, format);
    QFETCH(double, scale);
    QFETCH(double, ratio);
    QFETCH(QRectF, painterClip);
    QFETCH(QRectF, drawingClip);
    QFETCH(int, pieces);

    // A score graph's drawing in little: marks at fractional places over and under bars (which wait to be
    // written, as the marks do), a translucent highlight disc among them and translucent marks over that,
    // and some marks clipped on their own (as marks outside the ranges are).
    struct Shape
    {
        QRectF oval;
        QLineF bar;
        Color color;
        QRectF clip;
    };
    const Color faint(0.8, 0.85, 1.0, 0.6);
    const Color translucent(0.55, 0.45, 0.83, 0.66);
    QList<Shape> shapes{{{}, QLineF(20.3, 5.2, 20.3, 50.7), Color::redColor(), {}}};
    for (int i = 0; i < 40; ++i) {
        const QPointF centre(3.0 + std::fmod(i * 7.31, 54.0), 2.0 + std::fmod(i * 11.17, 56.0));
        shapes.append({QRectF(centre - QPointF(2.5, 2.5), QSizeF(5, 5)),
                       {},
                       Color::blackColor(),
                       i % 6 == 2 ? QRectF(5, 8, 40, 30) : QRectF()});
        if (i == 20)
            shapes.append({QRectF(20.4, 18.7, 20, 20), {}, faint, {}});
        if (i == 30)
            shapes.append({{}, QLineF(40.6, 55.0, 40.6, 10.1), Color::blueColor(), {}});
        if (i % 4 == 1)
            shapes.append({QRectF(centre - QPointF(1.2, 3.6), QSizeF(7.1, 6.3)), {}, translucent, {}});
    }
    auto canvas = [&]() {
        QImage image((QSizeF(60, 60) * scale * ratio).toSize(), format);
        image.setDevicePixelRatio(ratio);
        image.fill(format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
        return image;
    };

    QImage drawn = canvas();
    const int splitBefore = DiscWriter::fillsSplit();
    {
        QPainter painter(&drawn);
        painter.scale(scale, scale);
        if (!painterClip.isEmpty())
            painter.setClipRect(painterClip);
        PainterContextGuard guard(painter);
        GraphicsStateScope state;
        if (!drawingClip.isEmpty())
            rectClip(drawingClip);
        DiscWriter::setPiecesPerFill(pieces);
        for (const Shape& shape : shapes) {
            shape.color.set();
            if (shape.oval.isEmpty()) {
                line({shape.bar.p1(), shape.bar.p2()}, 9.0).stroke();
            } else if (!shape.clip.isEmpty()) {
                GraphicsStateScope clipped;
                rectClip(shape.clip);
                BezierPath::bezierPathWithOvalInRect(shape.oval).fill();
            } else {
                BezierPath::bezierPathWithOvalInRect(shape.oval).fill();
            }
        }
    }
    DiscWriter::setPiecesPerFill(0);
    QVERIFY(pieces == 0 || DiscWriter::fillsSplit() > splitBefore);
    QImage expected = canvas();
    {
        QPainter painter(&expected);
        painter.scale(scale, scale);
        if (!painterClip.isEmpty())
            painter.setClipRect(painterClip);
        if (!drawingClip.isEmpty())
            painter.setClipRect(drawingClip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Shape& shape : shapes) {
            if (shape.oval.isEmpty()) {
                painter.setPen(QPen(shape.color.toQColor(), 9.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                painter.drawLine(shape.bar);
            } else {
                painter.save();
                if (!shape.clip.isEmpty())
                    painter.setClipRect(shape.clip, Qt::IntersectClip);
                painter.setPen(Qt::NoPen);
                painter.setBrush(shape.color.toQColor());
                painter.drawEllipse(shape.oval);
                painter.restore();
            }
        }
    }
    QCOMPARE(drawn, expected);
}

void TestBezierPath::frameRectLiesInside_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRegion>("painted");
    QTest::newRow("20 by 10") << QRectF(10, 10, 20, 10) << (QRegion(10, 10, 20, 10) - QRegion(11, 11, 18, 8));
    QTest::newRow("2 by 2 is all frame") << QRectF(5, 5, 2, 2) << QRegion(5, 5, 2, 2);
    QTest::newRow("empty") << QRectF(5, 5, 0, 10) << QRegion();
}

void TestBezierPath::frameRectLiesInside()
{
    QFETCH(QRectF, rect);
    QFETCH(QRegion, painted);
    const QImage image = paint([&]() {
        Color::greenColor().set();
        frameRect(rect);
    });
    const QString difference = compareCoverage(image, painted, Qt::green);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestBezierPath::namedColours_data()
{
    QTest::addColumn<Color>("color");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("black") << Color::blackColor() << QColor(0, 0, 0);
    QTest::newRow("gray") << Color::grayColor() << QColor(128, 128, 128);
    QTest::newRow("white") << Color::whiteColor() << QColor(255, 255, 255);
    QTest::newRow("red") << Color::redColor() << QColor(255, 0, 0);
    QTest::newRow("green") << Color::greenColor() << QColor(0, 255, 0);
    QTest::newRow("blue") << Color::blueColor() << QColor(0, 0, 255);
    QTest::newRow("orange") << Color::orangeColor() << QColor(255, 128, 0);
    QTest::newRow("purple") << Color::purpleColor() << QColor(128, 0, 128);
}

void TestBezierPath::namedColours()
{
    QFETCH(Color, color);
    QFETCH(QColor, expected);
    QCOMPARE(color.alphaComponent(), 1.0);
    // set() gives the colour to both the fill and the stroke.
    const QImage image = paint([&]() {
        Color::whiteColor().setFill();
        Color::whiteColor().setStroke();
        color.set();
        BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 10)).fill();
        line({{20, 5}, {40, 5}}, 4).stroke();
    });
    QCOMPARE(QColor(image.pixel(5, 5)), expected);
    QCOMPARE(QColor(image.pixel(30, 5)), expected);
}

void TestBezierPath::nothingHappensOutsideAPass()
{
    QVERIFY(DrawingContext::current() == nullptr);
    Color::redColor().set();
    line({{0, 0}, {10, 10}}, 1).stroke();
    BezierPath::bezierPathWithRect(QRectF(0, 0, 1, 1)).fill();
    frameRect(QRectF(0, 0, 5, 5));
    // A new pass starts black whatever was set before it.
    const QImage image = paint([]() { BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 10)).fill(); });
    QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::black));
}

void TestBezierPath::elementsKeepWhatWasAdded()
{
    BezierPath path;
    path.lineToPoint({1, 2}); // no current point: starts a subpath
    path.lineToPoint({3, 4});
    path.moveToPoint({std::numeric_limits<double>::quiet_NaN(), 0}); // ignored
    path.appendBezierPathWithOvalInRect(QRectF(30, 30, -10, -10));
    using T = BezierPath::Element::Type;
    const QList<BezierPath::Element> expected{
        {T::MoveTo, {1, 2}, {}}, {T::LineTo, {3, 4}, {}}, {T::Oval, {}, QRectF(20, 20, 10, 10)}};
    QCOMPARE(path.elements(), expected);
    QCOMPARE(path.points(), (QList<QPointF>{{1, 2}, {3, 4}}));
}

QTEST_MAIN(TestBezierPath)
#include "tst_BezierPath.moc"
