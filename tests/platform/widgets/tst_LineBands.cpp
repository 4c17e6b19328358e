#include "DrawingTestSupport.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DiscWriter.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/LineBands.h"

#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace DrawingTestSupport;

namespace {

// A dense zigzag across the whole image and past both its edges, as the score line of many
// examinations: sharp spikes (bevelled joins, so many separate lines) between gentle slopes.
BezierPath zigzag(double width, bool reversed)
{
    QList<QPointF> points;
    quint32 state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    constexpr int kPoints = 3000;
    for (int i = 0; i < kPoints; ++i)
        points.append(QPointF(-10.0 + 380.0 * i / (kPoints - 1) + next() * 0.5, 8.0 + 104.0 * next()));
    if (reversed)
        std::reverse(points.begin(), points.end());
    BezierPath path;
    path.moveToPoint(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineToPoint(points.at(i));
    path.setLineWidth(width);
    return path;
}

struct Scene
{
    double scale = 1.0;
    double width = 1.0;
    QPointF offset;
    // Where the painter clips when the context is made, and where the drawing clips (empty for none).
    QRectF painterClip;
    QRectF drawingClip;
    bool reversed = false;
};

// The scene drawn with the stroke split into `pieces` (1: never split), and whether it was split.
std::pair<QImage, bool> draw(const Scene& scene, int pieces)
{
    QImage image = whiteImage(int(360 * scene.scale), int(120 * scene.scale));
    const BezierPath path = zigzag(scene.width, scene.reversed);
    const int before = LineBands::strokesSplit();
    LineBands::setPiecesPerStroke(pieces);
    {
        QPainter painter(&image);
        painter.scale(scene.scale, scene.scale);
        painter.translate(scene.offset);
        if (!scene.painterClip.isEmpty())
            painter.setClipRect(scene.painterClip);
        PainterContextGuard guard(painter);
        GraphicsStateScope state;
        if (!scene.drawingClip.isEmpty())
            rectClip(scene.drawingClip);
        Color::grayColor().set();
        path.stroke();
    }
    LineBands::setPiecesPerStroke(0);
    return {image, LineBands::strokesSplit() > before};
}

// Pixels whose colours differ by more than 1% of full scale in a channel.
int visiblyDiffering(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int distance = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                           std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            count += distance > 2 ? 1 : 0;
        }
    }
    return count;
}

int differing(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

// A score graph's marks in many places, with what a graph draws among them.
struct Marks
{
    double scale = 1.0;
    QRectF painterClip;
    // Every third mark clipped to its own rectangle (as marks outside the ranges are to the series area).
    bool clipsChange = false;
    // Drawn after half the marks: 0 nothing, 1 a bar (which waits to be written as the marks do), 2 the
    // score line (split over threads too).
    int between = 0;
    bool translucent = false;
};

// The marks drawn with their writing split into `pieces` (1: never split), in one pass, or with each run
// of marks in a pass of its own (so written before what follows), and whether any run was split.
std::pair<QImage, bool> draw(const Marks& scene, int pieces, bool passPerRun)
{
    QImage image = whiteImage(int(360 * scene.scale), int(120 * scene.scale));
    const int before = DiscWriter::fillsSplit();
    DiscWriter::setPiecesPerFill(pieces);
    LineBands::setPiecesPerStroke(pieces);
    {
        QPainter painter(&image);
        painter.scale(scene.scale, scene.scale);
        if (!scene.painterClip.isEmpty())
            painter.setClipRect(scene.painterClip);
        std::optional<PainterContextGuard> guard(std::in_place, painter);
        const Color translucent(0.55, 0.45, 0.83, 0.66);
        constexpr int kMarks = 1500;
        for (int i = 0; i < kMarks; ++i) {
            if (i == kMarks / 2 && scene.between != 0) {
                if (passPerRun)
                    guard.emplace(painter);
                if (scene.between == 1) {
                    Color::blueColor().set();
                    BezierPath bar;
                    bar.moveToPoint({180.3, 5.2});
                    bar.lineToPoint({180.3, 110.7});
                    bar.setLineWidth(9.0);
                    bar.stroke();
                } else {
                    Color::grayColor().set();
                    zigzag(1.0, false).stroke();
                }
                if (passPerRun)
                    guard.emplace(painter);
            }
            const QPointF centre(-4.0 + std::fmod(i * 7.31, 368.0), -3.0 + std::fmod(i * 11.17, 126.0));
            (scene.translucent && i % 3 == 1 ? translucent : Color::blackColor()).set();
            const BezierPath mark = BezierPath::bezierPathWithOvalInRect(
                QRectF(centre - QPointF(2.5, 2.5), QSizeF(i % 7 == 3 ? 7.0 : 5.0, 5.0)));
            if (scene.clipsChange && i % 3 == 0) {
                GraphicsStateScope state;
                rectClip(QRectF(20 + i % 50, 10 + i % 30, 200, 60));
                mark.fill();
            } else {
                mark.fill();
            }
        }
    }
    DiscWriter::setPiecesPerFill(0);
    LineBands::setPiecesPerStroke(0);
    return {image, DiscWriter::fillsSplit() > before};
}

} // namespace

Q_DECLARE_METATYPE(Scene)
Q_DECLARE_METATYPE(Marks)

// Long lines stroked by several threads, each into its own columns of the image, against one thread.
class TestLineBands : public QObject
{
    Q_OBJECT

    static void scenes_data();

private slots:
    void wideLinesPaintWhatTheBandsPaint_data() { scenes_data(); }
    void wideLinesPaintWhatTheBandsPaint();
    void hairlinesPaintWhatOnePathPaints_data() { scenes_data(); }
    void hairlinesPaintWhatOnePathPaints();
    void thinHairlinesKeepTheirPixels_data();
    void thinHairlinesKeepTheirPixels();
    void shortLinesStayOnOneThread();
    void marksOnCoresPaintWhatOneThreadPaints_data();
    void marksOnCoresPaintWhatOneThreadPaints();
    void fewMarksStayOnOneThread();
};

void TestLineBands::scenes_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<int>("pieces");
    const QRectF none;
    auto scene = [](QPointF offset, QRectF painterClip, QRectF drawingClip, bool reversed) {
        return Scene{1.0, 1.0, offset, painterClip, drawingClip, reversed};
    };
    QTest::newRow("two pieces") << scene({}, none, none, false) << 2;
    QTest::newRow("five pieces") << scene({}, none, none, false) << 5;
    QTest::newRow("a piece per band") << scene({}, none, none, false) << 1000;
    QTest::newRow("drawn right to left") << scene({}, none, none, true) << 3;
    QTest::newRow("shifted between pixels") << scene({0.37, 0.61}, none, none, false) << 4;
    QTest::newRow("painter clipped") << scene({}, QRectF(41, 13, 230, 70), none, false) << 4;
    QTest::newRow("drawing clipped") << scene({}, none, QRectF(100, 0, 160, 120), false) << 3;
}

void TestLineBands::wideLinesPaintWhatTheBandsPaint()
{
    QFETCH(Scene, scene);
    QFETCH(int, pieces);
    // Twice the size (an export), where the line is two device pixels wide; and a wide line at 1x.
    for (const auto& [scale, width] : {std::pair(2.0, 1.0), std::pair(1.0, 2.5)}) {
        scene.scale = scale;
        scene.width = width;
        const auto [split, splitDone] = draw(scene, pieces);
        const auto [banded, bandedSplit] = draw(scene, 1);
        QVERIFY(splitDone);
        QVERIFY(!bandedSplit);
        QVERIFY(inkBounds(banded).width() > banded.width() / 3);
        QVERIFY2(split == banded, qPrintable(QStringLiteral("%1 pixels differ at %2x, width %3")
                                                 .arg(differing(split, banded))
                                                 .arg(scale)
                                                 .arg(width)));
    }
}

void TestLineBands::hairlinesPaintWhatOnePathPaints()
{
    QFETCH(Scene, scene);
    QFETCH(int, pieces);
    const auto [split, splitDone] = draw(scene, pieces);
    const auto [whole, wholeSplit] = draw(scene, 1);
    QVERIFY(splitDone);
    QVERIFY(!wholeSplit);
    QVERIFY(inkBounds(whole).width() > whole.width() / 3);
    QVERIFY2(split == whole, qPrintable(QStringLiteral("%1 pixels differ, %2 visibly")
                                            .arg(differing(split, whole))
                                            .arg(visiblyDiffering(split, whole))));
}

void TestLineBands::thinHairlinesKeepTheirPixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("width");
    // A screen scaled below 1, and lines drawn thinner than a pixel.
    QTest::newRow("line of 1 at 0.8") << 0.8 << 1.0;
    QTest::newRow("line of 1 at 0.9") << 0.9 << 1.0;
    QTest::newRow("line of 0.75 at 1") << 1.0 << 0.75;
    QTest::newRow("line of 0.3 at 1.25") << 1.25 << 0.3;
}

void TestLineBands::thinHairlinesKeepTheirPixels()
{
    // Qt's hairline stroker paints a line under a device pixel wide differently once it is cut into
    // columns: however many pieces are asked for, the picture is that of one thread.
    QFETCH(double, scale);
    QFETCH(double, width);
    Scene scene;
    scene.scale = scale;
    scene.width = width;
    const QImage asked = draw(scene, 4).first;
    const auto [whole, wholeSplit] = draw(scene, 1);
    QVERIFY(!wholeSplit);
    QVERIFY(inkBounds(whole).width() > whole.width() / 3);
    QVERIFY2(asked == whole, qPrintable(QStringLiteral("%1 pixels differ, %2 visibly")
                                            .arg(differing(asked, whole))
                                            .arg(visiblyDiffering(asked, whole))));
}

void TestLineBands::shortLinesStayOnOneThread()
{
    // A few segments cost less than starting a thread; a long line on a vector-like (drawing everything)
    // pass keeps its one path.
    QImage image = whiteImage(360, 120);
    const int before = LineBands::strokesSplit();
    {
        QPainter painter(&image);
        PainterContextGuard guard(painter);
        BezierPath path;
        path.moveToPoint({0, 10});
        for (int i = 1; i < 50; ++i)
            path.lineToPoint({i * 7.0, i % 2 ? 110.0 : 10.0});
        path.stroke();
        PainterDrawingContext::setDrawsEverything(true);
        zigzag(1.0, false).stroke();
        PainterDrawingContext::setDrawsEverything(false);
    }
    QCOMPARE(LineBands::strokesSplit(), before);
    QVERIFY(!inkBounds(image).isEmpty());
}

void TestLineBands::marksOnCoresPaintWhatOneThreadPaints_data()
{
    QTest::addColumn<Marks>("scene");
    QTest::addColumn<int>("pieces");
    const QRectF none;
    QTest::newRow("many marks") << Marks{1.0, none, false, 0, false} << 3;
    QTest::newRow("many marks at twice the size") << Marks{2.0, none, false, 0, false} << 5;
    QTest::newRow("a piece per band") << Marks{1.0, none, false, 0, false} << 1000;
    QTest::newRow("clip changes between marks") << Marks{1.0, none, true, 0, false} << 4;
    QTest::newRow("clip changes at twice the size") << Marks{2.0, none, true, 0, false} << 3;
    QTest::newRow("marks, a bar, marks") << Marks{1.0, none, false, 1, false} << 4;
    QTest::newRow("marks, a bar, marks at twice the size") << Marks{2.0, none, true, 1, false} << 6;
    QTest::newRow("marks, the line, marks") << Marks{1.0, none, false, 2, false} << 3;
    QTest::newRow("marks, the line, marks at twice the size") << Marks{2.0, none, true, 2, true} << 4;
    QTest::newRow("translucent marks") << Marks{1.0, none, false, 0, true} << 5;
    QTest::newRow("painter clipped") << Marks{1.0, QRectF(41, 13, 230, 70), true, 1, true} << 4;
    QTest::newRow("painter clipped at twice the size")
        << Marks{2.0, QRectF(41, 13, 230, 70), false, 2, false} << 3;
}

void TestLineBands::marksOnCoresPaintWhatOneThreadPaints()
{
    // Marks wait while nothing else is drawn and are then written by threads, each into its own columns;
    // the picture must be that of one thread, and that of writing them before whatever follows them.
    QFETCH(Marks, scene);
    QFETCH(int, pieces);
    const auto [split, splitDone] = draw(scene, pieces, false);
    const auto [one, oneSplit] = draw(scene, 1, false);
    const auto [inOrder, inOrderSplit] = draw(scene, 1, true);
    QVERIFY(splitDone);
    QVERIFY(!oneSplit);
    QVERIFY(inkBounds(one).width() > one.width() / 2);
    QVERIFY2(split == one, qPrintable(QStringLiteral("%1 pixels differ").arg(differing(split, one))));
    QVERIFY2(one == inOrder, qPrintable(QStringLiteral("%1 pixels differ").arg(differing(one, inOrder))));
}

void TestLineBands::fewMarksStayOnOneThread()
{
    // A few dozen marks cost less than starting a thread.
    QImage image = whiteImage(360, 120);
    const int before = DiscWriter::fillsSplit();
    {
        QPainter painter(&image);
        PainterContextGuard guard(painter);
        for (int i = 0; i < 40; ++i)
            BezierPath::bezierPathWithOvalInRect(QRectF(i * 9.0, 50.0, 5.0, 5.0)).fill();
    }
    QCOMPARE(DiscWriter::fillsSplit(), before);
    QVERIFY(inkBounds(image).width() > 300);
}

QTEST_MAIN(TestLineBands)
#include "tst_LineBands.moc"
