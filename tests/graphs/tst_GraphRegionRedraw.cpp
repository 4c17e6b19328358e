// A score chosen for the current examination draws each graph's picture again only where that examination
// stands (its neighbours' line pieces and its disc, or its bar and band), and the picture must be exactly
// the one a whole pass draws. A note typed draws only the legends' notes, and the window shows the legend
// as it draws over what is behind it, whether or not that is painted again. Runs at device pixel ratio 1
// and 2.
#include "GraphsTestSupport.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"

#include <QBackingStore>
#include <QComboBox>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <QUndoStack>
#include <functional>
#include <numeric>

using namespace GraphsTestSupport;

namespace {

// The rectangles of the paint events a widget receives.
class PaintSpy : public QObject
{
public:
    QList<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
};

// A style whose tab pane shades from one colour to another: nothing behind a legend is one colour.
class ShadedPaneStyle : public QProxyStyle
{
public:
    ShadedPaneStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameTabWidget) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QLinearGradient gradient(option->rect.topLeft(), option->rect.bottomLeft());
        gradient.setColorAt(0, QColor(250, 240, 200));
        gradient.setColorAt(1, QColor(200, 220, 250));
        painter->fillRect(option->rect, gradient);
    }
};

// A parent painted in two colours, its left half and its right half.
class HalvedParent : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), QColor(200, 230, 200));
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(230, 200, 200));
    }
};

// The window's picture as painted on the screen: its backing store's image, in device pixels.
QImage screenPicture(QWidget* window)
{
    QPaintDevice* device = window->backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<const QImage*>(device)->copy();
}

// The legend as the window shows it now against what is behind it with the legend's drawing over it (its
// text and frame, no background): the legend is hidden, keeping its place, for the window to paint it.
void compareWithWhatIsBehind(QWidget* window, BRLegendView* legend)
{
    const QImage shown = screenPicture(window);
    QSizePolicy policy = legend->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    legend->setSizePolicy(policy);
    legend->hide();
    const qreal ratio = window->devicePixelRatioF();
    const QPoint place = legend->mapTo(window, QPoint());
    const QRect pixels(place * ratio, legend->size() * ratio);
    QTRY_VERIFY(screenPicture(window).copy(pixels) != shown.copy(pixels));
    QImage expected = screenPicture(window);
    expected.setDevicePixelRatio(ratio);
    {
        QPainter painter(&expected);
        painter.translate(place);
        legend->drawForOutput(painter);
    }
    QCOMPARE(shown.copy(pixels), expected.copy(pixels));
}

} // namespace

class TestGraphRegionRedraw : public QObject
{
    Q_OBJECT

private slots:
    void scoreRedrawsOnlyWhereItsExaminationStands_data();
    void scoreRedrawsOnlyWhereItsExaminationStands();
    void noteRedrawsOnlyTheLegendsNotes();
    void legendShowsWhatIsBehindIt_data();
    void legendShowsWhatIsBehindIt();
    void legendFollowsAHolderMovedAcrossColours();
};

void TestGraphRegionRedraw::scoreRedrawsOnlyWhereItsExaminationStands_data()
{
    QTest::addColumn<int>("graph");
    QTest::addColumn<int>("examinations");
    QTest::addColumn<int>("current");
    // Points for air trapping: offered ones keep the total inside the ranges, 40 takes it below.
    QTest::addColumn<qint64>("airTrapping");
    QTest::addColumn<bool>("inPart");
    // Instead of pseudo-random scores, totals of 24 and 25 in turn: a line whose joins all show.
    QTest::addColumn<bool>("zigzag");

    QTest::newRow("score, 40, middle") << 0 << 40 << 20 << qint64(4) << true << false;
    QTest::newRow("score, 40, first") << 0 << 40 << 0 << qint64(4) << true << false;
    QTest::newRow("score, 40, last") << 0 << 40 << 39 << qint64(4) << true << false;
    // Marks merged on shared pixels and the line stroked in bands.
    QTest::newRow("score, 3,000, middle") << 0 << 3000 << 1500 << qint64(0) << true << false;
    // The whole line is then clipped to the plot area: drawn again whole.
    QTest::newRow("score, 40, total leaves the ranges") << 0 << 40 << 20 << qint64(40) << false << false;
    // The choice makes a spike below both neighbours, whose join is bevelled where the one before was
    // not; the rest of the line must be stroked as it was.
    QTest::newRow("score, 200 in a zigzag, a spike") << 0 << 200 << 60 << qint64(4) << true << true;
    QTest::newRow("contribution, 40, middle") << 1 << 40 << 20 << qint64(4) << true << false;
    QTest::newRow("contribution, 3,000, middle") << 1 << 3000 << 1500 << qint64(0) << true << false;
    // Only that bar is clipped.
    QTest::newRow("contribution, 40, bar leaves the ranges") << 1 << 40 << 20 << qint64(40) << true << false;
}

void TestGraphRegionRedraw::scoreRedrawsOnlyWhereItsExaminationStands()
{
    QFETCH(int, graph);
    QFETCH(int, examinations);
    QFETCH(int, current);
    QFETCH(qint64, airTrapping);
    QFETCH(bool, inPart);
    QFETCH(bool, zigzag);

    Fixture fixture;
    HiliteDocument* document = fixture.newDocument();
    QVERIFY(document);
    QList<Exam> exams = pseudoRandomExams(examinations, 4711u);
    if (zigzag) {
        for (qsizetype i = 0; i < exams.size(); ++i)
            exams[i] = Exam{exams.at(i).months, 0, i % 2 == 0 ? 1 : 0};
    }
    // Never the value chosen below, so that the change shows.
    exams[current].airTrapping = airTrapping == 1 ? 2 : 1;
    setPatient(document, exams, current);
    document->setXAxisForData();
    // Graphs large enough for one examination's change to show among 3,000, whatever the screen.
    document->window()->resize(1280, 960);
    document->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(document->window()));
    tabsOf(document)->setCurrentIndex(graph);
    LoomworkGraphView* view = graph == 0 ? static_cast<LoomworkGraphView*>(document->cummulativeGraphView)
                                         : static_cast<LoomworkGraphView*>(document->componentGraphView);
    QTRY_VERIFY(view->isVisible());
    QCoreApplication::processEvents();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(view->devicePixelRatioF(), 2.0);
    const QImage before = view->grab().toImage();

    PaintSpy paints;
    view->installEventFilter(&paints);
    const BRRecordPtr record = document->patientRecord()->brRecordsArray().at(current);
    document->undoStack()->push(
        new BRChangeFieldCommand(document, record, BRField::AirTrapping, std::int64_t(airTrapping)));
    QTRY_VERIFY(!paints.rects.isEmpty());
    view->removeEventFilter(&paints);
    QCOMPARE(document->currentExam(), current);
    const QImage partly = view->grab().toImage();

    // Painted again only in a column of the view, or whole.
    const QRect painted = std::accumulate(paints.rects.begin(), paints.rects.end(), QRect(), std::bit_or<>());
    QCOMPARE(painted.width() < view->width() / 4, inPart);
    QCOMPARE(painted.height(), view->height());

    view->setNeedsDisplay();
    const QImage whole = view->grab().toImage();
    QVERIFY(partly != before);
    // Not a pixel apart.
    QCOMPARE(partly, whole);
    QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(u'\n')));
}

void TestGraphRegionRedraw::noteRedrawsOnlyTheLegendsNotes()
{
    Fixture fixture;
    HiliteDocument* document = fixture.newDocument();
    QVERIFY(document);
    setPatient(document, pseudoRandomExams(40, 4711u), 20);
    // Room for the notes below their label.
    document->window()->resize(1280, 960);
    document->window()->show();
    document->doInfo();
    QVERIFY(QTest::qWaitForWindowExposed(document->window()));
    QWidget* legend = document->cummulativeLegendView;
    QTRY_VERIFY(legend->isVisible());
    QCoreApplication::processEvents();

    PaintSpy legendPaints;
    PaintSpy graphPaints;
    legend->installEventFilter(&legendPaints);
    document->cummulativeGraphView->installEventFilter(&graphPaints);
    document->noteText->setFocus();
    QTest::keyClick(document->noteText, Qt::Key_X);
    QTRY_VERIFY(!legendPaints.rects.isEmpty());
    legend->removeEventFilter(&legendPaints);
    document->cummulativeGraphView->removeEventFilter(&graphPaints);
    QVERIFY(graphPaints.rects.isEmpty());
    // The notes' place below the scores (ten lines of 18 units and more), not the lines above it.
    const QRect painted =
        std::accumulate(legendPaints.rects.begin(), legendPaints.rects.end(), QRect(), std::bit_or<>());
    QVERIFY2(painted.top() >= 10 * 18, qPrintable(QStringLiteral("%1").arg(painted.top())));

    // That part drawn over the picture before the key is the picture a whole pass draws now.
    document->noteText->setPlainText(QStringLiteral("a note"));
    const QImage whole = legend->grab().toImage();
    QImage partly = whole.copy();
    partly.fill(Qt::white);
    legend->render(&partly, QPoint(), QRegion(legend->rect()));
    document->noteText->setPlainText(QStringLiteral("another note, longer than the first"));
    const QImage after = legend->grab().toImage();
    legend->render(&partly, painted.topLeft(), QRegion(painted));
    QVERIFY(after != whole);
    QCOMPARE(partly, after);
}

void TestGraphRegionRedraw::legendShowsWhatIsBehindIt_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("change");
    // Whether the pane behind the legend is one colour, which the legend then paints itself.
    QTest::addColumn<bool>("opaque");

    QTest::newRow("score") << 0 << "" << true;
    QTest::newRow("contribution") << 1 << "" << true;
    QTest::newRow("score, another palette") << 0 << "palette" << true;
    QTest::newRow("contribution, the window resized") << 1 << "resize" << true;
    QTest::newRow("score, a shaded pane") << 0 << "shaded" << false;
}

void TestGraphRegionRedraw::legendShowsWhatIsBehindIt()
{
    QFETCH(int, tab);
    QFETCH(QString, change);
    QFETCH(bool, opaque);

    ShadedPaneStyle shaded;
    Fixture fixture;
    HiliteDocument* document = fixture.newDocument();
    QVERIFY(document);
    setPatient(document, pseudoRandomExams(40, 4711u), 20);
    QMainWindow* window = document->window();
    QTabWidget* tabs = tabsOf(document);
    if (change == QLatin1String("shaded"))
        tabs->setStyle(&shaded);
    window->resize(1280, 960);
    window->show();
    document->doInfo();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    tabs->setCurrentIndex(tab);
    BRLegendView* legend = tab == 0 ? document->cummulativeLegendView : document->componentLegendView;
    QTRY_VERIFY(legend->isVisible());
    QCoreApplication::processEvents();
    document->noteText->setFocus();
    QTest::keyClick(document->noteText, Qt::Key_A);
    QCoreApplication::processEvents();
    if (change == QLatin1String("palette")) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Button, QColor(120, 160, 90));
        palette.setColor(QPalette::Window, QColor(90, 100, 140));
        window->setPalette(palette);
    } else if (change == QLatin1String("resize")) {
        window->resize(1100, 900);
    }
    QCoreApplication::processEvents();
    // The key after the change looks again for what is behind.
    QTest::keyClick(document->noteText, Qt::Key_B);
    QCoreApplication::processEvents();

    // The next key: only the notes drawn again, and the pane behind them only where it is not one colour.
    PaintSpy legendPaints;
    PaintSpy panePaints;
    legend->installEventFilter(&legendPaints);
    tabs->installEventFilter(&panePaints);
    QTest::keyClick(document->noteText, Qt::Key_C);
    QTRY_VERIFY(!legendPaints.rects.isEmpty());
    legend->removeEventFilter(&legendPaints);
    tabs->removeEventFilter(&panePaints);
    QCOMPARE(legend->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
    QCOMPARE(panePaints.rects.isEmpty(), opaque);
    compareWithWhatIsBehind(window, legend);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(u'\n')));
}

void TestGraphRegionRedraw::legendFollowsAHolderMovedAcrossColours()
{
    // The legend in a holder of its own on a parent of two colours: the holder moves from one colour to the
    // other, the legend does not move in it.
    QWidget window;
    window.resize(600, 300);
    auto* halves = new HalvedParent(&window);
    halves->setGeometry(window.rect());
    auto* holder = new QWidget(halves);
    holder->setGeometry(20, 20, 200, 260);
    auto* legend = new BRLegendView(holder);
    legend->setGeometry(0, 0, 200, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    legend->notesDidChange();
    QCoreApplication::processEvents();
    QVERIFY(legend->testAttribute(Qt::WA_OpaquePaintEvent));

    holder->move(360, 20);
    // Painted with the colour it knew, then again over what is behind it now, at the next turns.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    compareWithWhatIsBehind(&window, legend);
}

QTEST_MAIN(TestGraphRegionRedraw)
#include "tst_GraphRegionRedraw.moc"
