// The contribution graph: per plotted examination its band (current one only) and five segments from
// the bottom up in the category colours, the first from 0.1; bar and band widths from the x range.
#include "GraphsTestSupport.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRContributionGraphView.h"

using namespace GraphsTestSupport;

namespace {

// Air trapping 1, linear markings 2, nodular cystic 3, large lesions 0, general severity 2: red from 0.1
// to 2, no green (zero length paints nothing, so it is not stroked), purple from 2 to 5, orange from 5 to
// 7, blue from 7 to 8.
Exam exampleBar(std::optional<int> months)
{
    return Exam{months, 0, 1, 2, 3, 0, 2};
}

QList<DrawingOperation> exampleSegments(BRContributionGraphView* view, double age, double width)
{
    auto segment = [&](double from, double to, const Color& colour) {
        return strokeOperation({view->pointForXY(age, from), view->pointForXY(age, to)}, width, colour);
    };
    return {segment(0.1, 2, Color::redColor()), segment(2, 5, Color::purpleColor()),
            segment(5, 7, Color::orangeColor()), segment(7, 8, Color::blueColor())};
}

DrawingOperation band(BRContributionGraphView* view, double age, double width)
{
    return strokeOperation({view->pointForXY(age, view->minY()), view->pointForXY(age, view->maxY())}, width,
                           MLGraphics::faintGrayColor());
}

QList<DrawingOperation> seriesOf(BRContributionGraphView* view)
{
    const QList<DrawingOperation> frame = record([&] { view->LoomworkGraphView::drawGraph(); });
    RecordingDrawingContext context;
    if (!view->drawInContext(context) || !(context.operations().mid(0, frame.size()) == frame))
        return {};
    return context.operations().mid(frame.size());
}

} // namespace

class TestBRContributionGraphView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsTheExampleBar();
    void emptyCategoriesLeaveOnlyTheRedSliver();
    void bandsAndSkippedExaminations_data();
    void bandsAndSkippedExaminations();
    void widthsFollowTheRange_data();
    void widthsFollowTheRange();
    void zeroAndNegativeWidthsPaintNoBar();
    void extremeScoresStayInsideTheView();

private:
    std::unique_ptr<Fixture> m_fixture;
    HiliteDocument* m_document = nullptr;
};

void TestBRContributionGraphView::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_document = m_fixture->newDocument();
    QVERIFY(m_document);
    m_document->componentGraphView->setMinX(0.0);
    m_document->componentGraphView->setMaxX(20.0);
}

void TestBRContributionGraphView::cleanup()
{
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

void TestBRContributionGraphView::drawsTheExampleBar()
{
    setPatient(m_document, {exampleBar(60)}, 0);
    m_document->hilite = false;
    BRContributionGraphView* view = m_document->componentGraphView;
    // Range 0 to 20 years: bars 10 wide.
    GRAPHS_COMPARE_OPERATIONS(seriesOf(view), exampleSegments(view, 5.0, 10));
}

void TestBRContributionGraphView::emptyCategoriesLeaveOnlyTheRedSliver()
{
    // All zeros: red from 0.1 down to 0, and nothing else.
    setPatient(m_document, {Exam{60}}, 0);
    m_document->hilite = false;
    BRContributionGraphView* view = m_document->componentGraphView;
    const DrawingOperation sliver =
        strokeOperation({view->pointForXY(5, 0.1), view->pointForXY(5, 0)}, 10, Color::redColor());
    GRAPHS_COMPARE_OPERATIONS(seriesOf(view), QList<DrawingOperation>{sliver});
    // General severity 0: the sliver, then the first segment of some length starts at 0.
    setPatient(m_document, {Exam{60, 0, 0, 0, 4, 0, 0}}, 0);
    const DrawingOperation purple =
        strokeOperation({view->pointForXY(5, 0), view->pointForXY(5, 4)}, 10, Color::purpleColor());
    GRAPHS_COMPARE_OPERATIONS(seriesOf(view), (QList<DrawingOperation>{sliver, purple}));
}

void TestBRContributionGraphView::bandsAndSkippedExaminations_data()
{
    QTest::addColumn<QList<Exam>>("exams");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("hilite");
    // Per plotted examination: its index, and whether its band comes first.
    QTest::addColumn<QList<int>>("plotted");
    QTest::addColumn<int>("banded");

    QTest::newRow("band under the current bar only")
        << QList<Exam>{exampleBar(24), exampleBar(36), exampleBar(48)} << 1 << true << QList<int>{0, 1, 2}
        << 1;
    QTest::newRow("highlight turned off") << QList<Exam>{exampleBar(24), exampleBar(36), exampleBar(48)} << 1
                                          << false << QList<int>{0, 1, 2} << -1;
    QTest::newRow("plotted from birth on; skipped: no date, before birth")
        << QList<Exam>{exampleBar(std::nullopt),   exampleBar(0), Exam{0, 14, 1, 2, 3, 0, 2}, exampleBar(-3),
                       Exam{0, -1, 1, 1, 1, 1, 1}, exampleBar(30)}
        << 5 << true << QList<int>{1, 2, 5} << 5;
    QTest::newRow("skipped current examination: no band anywhere")
        << QList<Exam>{exampleBar(24), exampleBar(std::nullopt), exampleBar(48)} << 1 << true
        << QList<int>{0, 2} << -1;
}

void TestBRContributionGraphView::bandsAndSkippedExaminations()
{
    QFETCH(QList<Exam>, exams);
    QFETCH(int, current);
    QFETCH(bool, hilite);
    QFETCH(QList<int>, plotted);
    QFETCH(int, banded);

    setPatient(m_document, exams, current);
    m_document->hilite = hilite;
    BRContributionGraphView* view = m_document->componentGraphView;
    QList<DrawingOperation> expected;
    for (int i : plotted) {
        const double age = *exams.at(i).months / 12.0;
        if (i == banded)
            expected << band(view, age, 20);
        expected += exampleSegments(view, age, 10);
    }
    GRAPHS_COMPARE_OPERATIONS(seriesOf(view), expected);
}

void TestBRContributionGraphView::widthsFollowTheRange_data()
{
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<int>("bandWidth");

    QTest::newRow("0") << 0.0 << 0.0 << 12 << 22;
    QTest::newRow("5") << 0.0 << 5.0 << 11 << 21;
    QTest::newRow("10") << 0.0 << 10.0 << 11 << 21;
    QTest::newRow("20") << 0.0 << 20.0 << 10 << 20;
    QTest::newRow("20, not from 0") << 5.0 << 25.0 << 10 << 20;
    QTest::newRow("25") << 0.0 << 25.0 << 9 << 19;
    QTest::newRow("50") << 0.0 << 50.0 << 7 << 17;
    QTest::newRow("110") << 0.0 << 110.0 << 1 << 11;
    QTest::newRow("125: truncated toward zero") << 0.0 << 125.0 << 0 << 10;
    QTest::newRow("130") << 0.0 << 130.0 << -1 << 9;
    QTest::newRow("230: no band either") << 0.0 << 230.0 << -11 << -1;
}

void TestBRContributionGraphView::widthsFollowTheRange()
{
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(int, barWidth);
    QFETCH(int, bandWidth);

    setPatient(m_document, {exampleBar(60)}, 0);
    BRContributionGraphView* view = m_document->componentGraphView;
    view->setMinX(minX);
    view->setMaxX(maxX);
    // A width of zero or less paints nothing (it would otherwise be a hairline), so it is not stroked.
    QList<DrawingOperation> expected;
    if (bandWidth > 0)
        expected << band(view, 5.0, bandWidth);
    if (barWidth > 0)
        expected += exampleSegments(view, 5.0, barWidth);
    // An empty range does not hold the examination's age: its bar is drawn clipped to the plot area.
    if (!view->isWithinRanges(5.0, 8.0))
        expected = clippedOperations(expected, view->seriesClipArea());
    GRAPHS_COMPARE_OPERATIONS(seriesOf(view), expected);
}

void TestBRContributionGraphView::zeroAndNegativeWidthsPaintNoBar()
{
    setPatient(m_document, {exampleBar(120)}, 0);
    m_document->hilite = false;
    BRContributionGraphView* view = m_document->componentGraphView;
    view->resize(420, 300);
    for (const double maxX : {125.0, 130.0, 1e300}) {
        view->setMaxX(maxX);
        const QImage image = paintedImage(*view, view->size());
        for (const QColor& colour :
             {QColor(Qt::red), QColor(128, 0, 128), QColor(255, 128, 0), QColor(Qt::blue)})
            QCOMPARE(countPixels(image, colour, 60), 0);
    }
}

void TestBRContributionGraphView::extremeScoresStayInsideTheView()
{
    // A file holds any 32-bit value per category, and the sums run far outside the plot.
    constexpr std::int64_t big = 2147483647;
    constexpr std::int64_t small = -2147483647 - 1;
    setPatient(m_document,
               {Exam{60, 0, big, big, big, big, big}, Exam{72, 0, small, small, small, small, small}}, 0);
    BRContributionGraphView* view = m_document->componentGraphView;
    view->resize(420, 300);
    const QImage image = paintedImage(*view, view->size());
    // Each red segment alone already leaves the plot: up from 0.1 for the first, down for the second,
    // which is clipped where the x axis begins: the axis stays black and nothing red lies below it.
    const QPointF top = view->pointForXY(5, 24);
    const QPointF bottom = view->pointForXY(6, 0.0);
    QVERIFY(isNear(image.pixelColor(qFloor(top.x()), qFloor(top.y())), Qt::red));
    QVERIFY(isNear(image.pixelColor(qFloor(bottom.x()), qFloor(bottom.y())), Qt::black, 10));
    for (int y = qFloor(bottom.y()); y < image.height(); ++y)
        QVERIFY2(!isNear(image.pixelColor(qFloor(bottom.x()), y), Qt::red, 60),
                 qPrintable(QString::number(y)));
}

QTEST_MAIN(TestBRContributionGraphView)
#include "tst_BRContributionGraphView.moc"
