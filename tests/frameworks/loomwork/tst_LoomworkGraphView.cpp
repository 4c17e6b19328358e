/*
 * Drives a graph view from outside: it sizes the view, gives it ranges and titles, then checks how
 * points map, what gets drawn and where clicks go. The frame and mark tests draw into a
 * RecordingDrawingContext and read the operations back, so positions and colours are compared as
 * values. Expected positions come from the view's own plotArea and pointForXY, so those tests rest
 * on the two data-driven tests that pin the plot area to literal numbers and the mapping to
 * fractions of it. Failures arrive through the failure reporter, which init points at m_reports
 * and cleanup removes.
 */
#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "platform/widgets/DrawingOutput.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/RecordingDrawingContext.h"
#include "platform/widgets/StringDrawing.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <stdexcept>

namespace {

// The smallest document: it records the graph points that clicks hand it.
class ClickDocument : public LoomworkDocument
{
public:
    QList<QPointF> clicks;
    bool failClicks = false;

    QByteArray dataRepresentationOfType(const QString&) override { return {}; }
    bool loadDataRepresentation(const QByteArray&, const QString&) override { return true; }
    std::int64_t lastExam() const override { return 0; }
    void addExamination() override {}
    void deleteCurrentExamination() override {}
    void synchronizeToData() override {}
    void synchronizeFromData() override {}
    // Throws before appending, so a failing click leaves the list of clicks unchanged.
    void setCurrentRecordFromClick(QPointF graphPoint) override
    {
        if (failClicks)
            throw std::runtime_error("no examination there");
        clicks.append(graphPoint);
    }
};

// A graph whose series drawing can fail, as a subclass's drawGraph might.
class SeriesView : public LoomworkGraphView
{
public:
    bool fail = false;
    int passes = 0;

    // Draws the frame first, then the mark, so the mark is the last operation of a pass. The pass
    // is counted before the throw, which lets a test see that failing passes really ran. The
    // colour is set just before plotMark because the mark is filled with the current colour.
    void drawGraph() override
    {
        LoomworkGraphView::drawGraph();
        ++passes;
        if (fail)
            throw std::runtime_error("series unavailable");
        MLGraphics::setColorFaintBlue();
        plotMark(1, 10, 12);
    }
};

// Compares each axis by absolute distance. A NaN coordinate makes the comparison false, so a
// broken mapping cannot pass as near.
bool near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Seventeen significant digits tell any two doubles apart, so a mismatch just over the 1e-9
// tolerance is still visible in the failure message.
QString pointText(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
}

} // namespace

// The toolkit graph view: point mapping both ways, the frame it draws, marks, clicks and guarded painting.
class TestLoomworkGraphView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init and cleanup around each test function, and around each data row of the
    // data-driven ones, so reports don't carry over from one row to the next.
    void init();
    // The installed reporter captures this test object, so an empty one replaces it as soon as the
    // test ends.
    void cleanup() { setFailureReporter({}); }

    void plotAreaFollowsTheViewSize_data();
    void plotAreaFollowsTheViewSize();
    void pointForXYMapsRangesToThePlotArea_data();
    void pointForXYMapsRangesToThePlotArea();
    void emptyOrBrokenRangesStayFinite_data();
    void emptyOrBrokenRangesStayFinite();
    void frameShowsAxesTicksLabelsAndTitles();
    void crowdedLabelsAreThinned();
    void plotMarkFillsAtTheGraphPoint_data();
    void plotMarkFillsAtTheGraphPoint();
    void paintingDrawsOnlyThroughTheContext();
    void aFailingPaintIsReportedOnce();
    void clickReachesTheDocumentInGraphCoordinates();
    void failingClickIsReportedNotFatal();
    void exportedGraphIsVector();

private:
    QStringList m_reports;
};

void TestLoomworkGraphView::initTestCase()
{
    // Standard paths point to test locations from here on, which keeps the user's real settings
    // and data out of the run.
    QStandardPaths::setTestModeEnabled(true);
    // One named font for the whole run, because label sizes are measured and compared below.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
}

void TestLoomworkGraphView::init()
{
    m_reports.clear();
    // Keeps just the reason text; the widget and the other string are ignored.
    setFailureReporter([this](QWidget*, const QString&, const QString& reason) { m_reports << reason; });
}

void TestLoomworkGraphView::plotAreaFollowsTheViewSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("area");
    // The area leaves 40.5 on the left, 28 on top, 16 on the right and 40.5 at the bottom: 456 -
    // 40.5 - 16 = 399.5 wide and 300 - 28 - 40.5 = 231.5 high.
    QTest::newRow("graph tab") << QSize(456, 300) << QRectF(40.5, 28, 399.5, 231.5);
    // Subtracting the margins would give 20 - 56.5 = -36.5 by 10 - 68.5 = -58.5. Both sides are
    // held at 1 instead, so the area keeps a positive size to divide by.
    QTest::newRow("smaller than the margins") << QSize(20, 10) << QRectF(40.5, 28, 1, 1);
}

void TestLoomworkGraphView::plotAreaFollowsTheViewSize()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, area);
    LoomworkGraphView view;
    view.resize(size);
    QCOMPARE(view.plotArea(), area);
    // The static function has to agree with the instance for the same size.
    QCOMPARE(LoomworkGraphView::plotAreaForSize(QSizeF(size)), area);
}

void TestLoomworkGraphView::pointForXYMapsRangesToThePlotArea_data()
{
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<QPointF>("graphPoint");
    QTest::addColumn<QPointF>("fraction"); // where in the plot area, (0, 0) bottom-left, (1, 1) top-right
    QTest::newRow("origin is bottom-left") << 0.0 << 20.0 << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("far corner is top-right") << 0.0 << 20.0 << QPointF(20, 25) << QPointF(1, 1);
    // No row sets a y range, so the fractions assume 0 to 25. Here x is 5 / 20 = 0.25 and y is 20
    // / 25 = 0.8, which in a 456 by 300 view is the point (140.375, 74.3).
    QTest::newRow("y grows upwards") << 0.0 << 20.0 << QPointF(5, 20) << QPointF(0.25, 0.8);
    QTest::newRow("fitted age axis") << 2.5 << 12.5 << QPointF(5, 12.5) << QPointF(0.25, 0.5);
    // Points outside the range are extrapolated, not clamped: (5 - 2) / 2 = 1.5 and -5 / 25 =
    // -0.2.
    QTest::newRow("outside the range") << 2.0 << 4.0 << QPointF(5, -5) << QPointF(1.5, -0.2);
    // A reversed range mirrors the axis: (5 - 20) / (0 - 20) = 0.75.
    QTest::newRow("reversed range") << 20.0 << 0.0 << QPointF(5, 0) << QPointF(0.75, 0);
}

void TestLoomworkGraphView::pointForXYMapsRangesToThePlotArea()
{
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(QPointF, graphPoint);
    QFETCH(QPointF, fraction);
    LoomworkGraphView view;
    view.resize(456, 300);
    view.setMinX(minX);
    view.setMaxX(maxX);
    const QRectF area = view.plotArea();
    // View y grows downwards while graph y grows upwards, so the y fraction is taken off the
    // bottom edge.
    const QPointF expected(area.left() + fraction.x() * area.width(),
                           area.bottom() - fraction.y() * area.height());
    const QPointF mapped = view.pointForXY(graphPoint.x(), graphPoint.y());
    QVERIFY2(near(mapped, expected, 1e-9), qPrintable(pointText(mapped) + " vs " + pointText(expected)));
    // The inverse has to return the starting graph point, including for points outside the range
    // and for a reversed range.
    const QPointF back = view.graphPointForViewPoint(mapped);
    QVERIFY2(near(back, graphPoint, 1e-9), qPrintable(pointText(back)));
}

void TestLoomworkGraphView::emptyOrBrokenRangesStayFinite_data()
{
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<double>("minY");
    QTest::addColumn<double>("maxY");
    // A zero span would mean dividing by zero in pointForXY.
    QTest::newRow("one examination: minX == maxX") << 7.0 << 7.0 << 0.0 << 25.0;
    QTest::newRow("minY == maxY") << 0.0 << 20.0 << 3.0 << 3.0;
    QTest::newRow("both empty at zero") << 0.0 << 0.0 << 0.0 << 0.0;
    // Both ends are finite, but their difference overflows a double to infinity.
    QTest::newRow("infinite span") << -std::numeric_limits<double>::max()
                                   << std::numeric_limits<double>::max() << 0.0 << 25.0;
}

void TestLoomworkGraphView::emptyOrBrokenRangesStayFinite()
{
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(double, minY);
    QFETCH(double, maxY);
    LoomworkGraphView view;
    view.resize(456, 300);
    view.setMinX(minX);
    view.setMaxX(maxX);
    view.setMinY(minY);
    view.setMaxY(maxY);
    const QPointF mapped = view.pointForXY(minX, minY);
    QVERIFY(std::isfinite(mapped.x()) && std::isfinite(mapped.y()));
    // The low end of an empty range still lies on the plot area's edge.
    if (minX == maxX)
        QCOMPARE(mapped.x(), view.plotArea().left());
    if (minY == maxY)
        QCOMPARE(mapped.y(), view.plotArea().bottom());
    // The way back is checked too, from an arbitrary point inside the plot area.
    const QPointF back = view.graphPointForViewPoint(QPointF(100, 100));
    QVERIFY(std::isfinite(back.x()) && std::isfinite(back.y()));
    // Drawing the frame over such a range neither hangs nor fails.
    RecordingDrawingContext context;
    QVERIFY(view.drawInContext(context));
}

void TestLoomworkGraphView::frameShowsAxesTicksLabelsAndTitles()
{
    LoomworkGraphView view;
    view.resize(456, 300);
    view.setXTitle(QStringLiteral("Age (Years)"));
    view.setYTitle(QStringLiteral("Score"));
    view.setReferenceTitle(QStringLiteral("Brasfield et al.  Pediatrics, 1979; 63(1): 24-9"));
    // With minor intervals of 1, ticks are expected at each whole year and each whole score, far
    // more often than labels.
    view.setMinorXInterval(1.0);
    view.setMinorYInterval(1.0);
    RecordingDrawingContext context;
    QVERIFY(view.drawInContext(context));
    const QRectF area = view.plotArea();

    const QList<DrawingOperation> strokes = context.operations(DrawingOperation::Kind::Stroke);
    QVERIFY(!strokes.isEmpty());
    // The two axes are one path, stroked first: down the left edge, then along the bottom.
    QCOMPARE(strokes.first().points(),
             (QList<QPointF>{area.topLeft(), area.bottomLeft(), area.bottomRight()}));
    QCOMPARE(strokes.first().lineWidth(), 1.0);
    for (const DrawingOperation& stroke : strokes)
        QCOMPARE(stroke.color, MLGraphics::blackColor());

    // A tick below the x axis at every year and left of the y axis at every point.
    QList<QPointF> tickPoints;
    // Skips the axis path and pools the points of the remaining strokes, so the check doesn't
    // depend on how ticks are grouped into paths.
    for (const DrawingOperation& stroke : strokes.mid(1))
        tickPoints += stroke.points();
    for (int year = 0; year <= 20; ++year)
        QVERIFY2(tickPoints.contains(QPointF(view.pointForXY(year, 0).x(), area.bottom())),
                 qPrintable(QString::number(year)));
    for (int score = 0; score <= 25; ++score)
        QVERIFY2(tickPoints.contains(QPointF(area.left(), view.pointForXY(0, score).y())),
                 qPrintable(QString::number(score)));

    QStringList texts;
    QHash<QString, DrawingOperation> byText;
    for (const DrawingOperation& text : context.operations(DrawingOperation::Kind::Text)) {
        texts << text.text;
        // A repeated text overwrites the earlier entry. "10" labels both axes, so the hash is used
        // just for the titles and caption, and "10" is looked up in the full list below.
        byText.insert(text.text, text);
        QCOMPARE(text.color, Color::blackColor());
    }
    // 400 units for 20 years: a label every year would be 20 units apart, so every 5 years; likewise
    // every 5 points.
    for (const char* label : {"0", "5", "10", "15", "20", "25", "Age (Years)", "Score"})
        QVERIFY2(texts.contains(QString::fromLatin1(label)), label);
    QVERIFY(!texts.contains(QStringLiteral("1")));
    QVERIFY(!texts.contains(QStringLiteral("2")));
    // "10" twice: centred below its x tick, and left of the y axis, centred on its tick.
    bool xTen = false;
    bool yTen = false;
    double xLabelTop = 0;
    for (const DrawingOperation& text : context.operations(DrawingOperation::Kind::Text)) {
        if (text.text != QStringLiteral("10"))
            continue;
        // The recorded point is the top-left corner of the text, and measuring with the recorded
        // font gives the rest of the box.
        const QRectF box(text.point, sizeWithAttributes(text.text, {text.font, {}}));
        QCOMPARE(text.fontPixelSize(), 9);
        // In this view the x tick for 10 is at 40.5 + 0.5 * 399.5 = 240.25. qFuzzyCompare is
        // relative, which works here because the coordinates are far from zero.
        if (box.top() > area.bottom() && qFuzzyCompare(box.center().x(), view.pointForXY(10, 0).x())) {
            xTen = true;
            xLabelTop = box.top();
        }
        if (box.right() < area.left() && qFuzzyCompare(box.center().y(), view.pointForXY(0, 10).y()))
            yTen = true;
    }
    QVERIFY(xTen);
    QVERIFY(yTen);
    const DrawingOperation caption = byText.value(view.referenceTitle());
    QCOMPARE(caption.fontPixelSize(), 9);
    QVERIFY(caption.point.y() < area.top());
    // The caption is right-aligned: its left edge plus its measured width meets the right edge of
    // the plot area.
    QCOMPARE(caption.point.x() + sizeWithAttributes(caption.text, {caption.font, {}}).width(), area.right());
    QVERIFY(byText.value(QStringLiteral("Age (Years)")).point.y() > xLabelTop);
}

void TestLoomworkGraphView::crowdedLabelsAreThinned()
{
    LoomworkGraphView view;
    view.resize(256, 300);
    view.setMaxX(100);
    RecordingDrawingContext context;
    QVERIFY(view.drawInContext(context));
    QStringList xLabels;
    for (const DrawingOperation& text : context.operations(DrawingOperation::Kind::Text)) {
        // Selects x labels by their top edge, within 20 units below the axis. The y label "0" is
        // centred on the axis line, so its top is above it and it is left out.
        if (text.point.y() > view.plotArea().bottom() && text.point.y() < view.plotArea().bottom() + 20)
            xLabels << text.text;
    }
    // 200 units for 100 years: every 10 years would be 20 units apart, so labels every 50 years.
    QCOMPARE(xLabels, (QStringList{"0", "50", "100"}));
}

void TestLoomworkGraphView::plotMarkFillsAtTheGraphPoint_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("expectedType"); // -1: nothing drawn
    QTest::newRow("style 1: circle") << 1 << int(BezierPath::Element::Type::Oval);
    QTest::newRow("style 2: square") << 2 << int(BezierPath::Element::Type::Rect);
    QTest::newRow("unknown style") << 9 << -1;
}

void TestLoomworkGraphView::plotMarkFillsAtTheGraphPoint()
{
    QFETCH(int, style);
    QFETCH(int, expectedType);
    LoomworkGraphView view;
    view.resize(456, 300);
    RecordingDrawingContext context;
    {
        // The scope makes the recording context current, since plotMark takes no context argument;
        // it ends before the results are read.
        DrawingContextScope scope(context);
        MLGraphics::setColorFaintBlue();
        view.plotMark(style, 7.5, 18);
    }
    if (expectedType < 0) {
        // Setting a colour records no operation, so an empty list means that plotMark drew
        // nothing.
        QVERIFY(context.operations().isEmpty());
        return;
    }
    QCOMPARE(context.operations().size(), 1);
    const DrawingOperation& mark = context.operations().first();
    QCOMPARE(mark.kind, DrawingOperation::Kind::Fill);
    QCOMPARE(mark.color, MLGraphics::faintBlueColor());
    QCOMPARE(mark.path.elements().size(), 1);
    const BezierPath::Element element = mark.path.elements().first();
    QCOMPARE(int(element.type), expectedType);
    // The mark is centred on the graph point, not hung from its corner: (7.5, 18) maps to about
    // (190.31, 92.82), and the 5 by 5 box reaches 2.5 to each side.
    QCOMPARE(element.rect.center(), view.pointForXY(7.5, 18));
    QCOMPARE(element.rect.size(), QSizeF(5, 5));
}

void TestLoomworkGraphView::paintingDrawsOnlyThroughTheContext()
{
    SeriesView view;
    view.resize(300, 200);
    view.setXTitle(QStringLiteral("Age (Years)"));
    view.setYTitle(QStringLiteral("Score"));

    // The view is painted once directly and once by replaying its recording. Anything drawn past
    // the drawing context would be in the first image but missing from the second, so the images
    // have to be equal.
    QImage painted(300, 200, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        view.drawForOutput(painter);
    }
    RecordingDrawingContext recording;
    QVERIFY(view.drawInContext(recording));
    QImage replayed(300, 200, QImage::Format_ARGB32_Premultiplied);
    replayed.fill(Qt::white);
    {
        QPainter painter(&replayed);
        PainterDrawingContext context(painter);
        recording.replay(context);
    }
    QCOMPARE(replayed, painted);
    // The subclass's mark is part of the same pass, above the frame.
    QCOMPARE(recording.operations().last().kind, DrawingOperation::Kind::Fill);
    QCOMPARE(recording.operations().last().color, MLGraphics::faintBlueColor());
}

void TestLoomworkGraphView::aFailingPaintIsReportedOnce()
{
    SeriesView view;
    view.resize(300, 200);
    view.fail = true;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Each repaint fails again, yet a single report is expected, so that a broken graph doesn't
    // report once per frame.
    for (int frame = 0; frame < 3; ++frame) {
        view.repaint();
        QCoreApplication::processEvents();
    }
    // At least three, because showing the window may already have painted the view.
    QVERIFY(view.passes >= 3);
    QCOMPARE(m_reports, QStringList{QStringLiteral("series unavailable")});
    // The exception must not leave a context current after the pass has been unwound.
    QCOMPARE(DrawingContext::current(), nullptr);
}

void TestLoomworkGraphView::clickReachesTheDocumentInGraphCoordinates()
{
    ClickDocument document;
    LoomworkGraphView view;
    view.resize(456, 300);
    view.setMinX(2.0);
    view.setMaxX(12.0);
    view.setOwningDocument(&document);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Mouse events here have whole-pixel positions, so the mapped point (240.25, 148.38) becomes
    // (240, 148). That maps back to about (6.99, 12.04), hence the tolerance of 0.1 below; half a
    // pixel is about 0.013 in x and 0.054 in y.
    const QPoint where = view.pointForXY(7.0, 12.0).toPoint();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, where);
    // The right button must add nothing, so one click is expected in total.
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, where);
    QCOMPARE(document.clicks.size(), 1);
    // Exactly the graph point of the clicked pixel.
    QVERIFY(near(document.clicks.first(), view.graphPointForViewPoint(QPointF(where))));
    QVERIFY2(near(document.clicks.first(), QPointF(7.0, 12.0), 0.1),
             qPrintable(pointText(document.clicks.first())));
    QVERIFY(m_reports.isEmpty());
}

void TestLoomworkGraphView::failingClickIsReportedNotFatal()
{
    LoomworkGraphView view;
    view.resize(456, 300);
    {
        // A click without a document does nothing.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    }
    // On the heap, so that it can be destroyed while the view is still alive.
    auto* document = new ClickDocument;
    document->failClicks = true;
    view.setOwningDocument(document);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(m_reports, QStringList{QStringLiteral("no examination there")});
    // The view does not own the document and forgets it once it is gone.
    delete document;
    QCOMPARE(view.owningDocument(), nullptr);
    // With the document gone, the click is ignored again and the report count stays at one.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(m_reports.size(), 1);
}

void TestLoomworkGraphView::exportedGraphIsVector()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SeriesView view;
    view.resize(456, 300);
    view.setXTitle(QStringLiteral("Age (Years)"));
    const QString fileName = dir.filePath(QStringLiteral("graph.pdf"));
    QString error;
    const QSizeF size(view.size());
    QVERIFY2(
        DrawingOutput::writePdf(
            fileName, size,
            [&](QPainter& painter, const QSizeF& area) { view.renderInto(painter, QRectF(QPointF(), area)); },
            QPageSize(QPageSize::A4), &error),
        qPrintable(error));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY2(pdf.size() < 40000, qPrintable(QString::number(pdf.size())));
    // An image in a PDF is an object of this subtype, so its absence shows that the graph was not
    // embedded as a bitmap.
    QVERIFY(!pdf.contains("/Subtype /Image"));
    // The export has to run the drawing exactly once.
    QVERIFY(view.passes == 1);
}

// The Q_OBJECT class is declared in this source file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(TestLoomworkGraphView)
#include "tst_LoomworkGraphView.moc"
