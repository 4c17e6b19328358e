// What the views of a patient window's graph page share: without a document each draws its frame and
// nothing else, and with a patient its colours land where they should in the painted picture.
#include "GraphsTestSupport.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"

using namespace GraphsTestSupport;

namespace {

enum class ViewKind
{
    Score,
    Contribution,
    Legend
};

// A pixel of the painted picture: at a point of the graph (of the view itself for the legend), moved by
// some pixels, and whether it is (or is not) within a tolerance of a colour.
struct Probe
{
    QPointF point;
    QPointF offset;
    QColor colour;
    int tolerance = 2;
    bool matches = true;
};

// How many pixels of the painted picture lie within a tolerance of a colour.
struct PixelCount
{
    QColor colour;
    int tolerance = 0;
    int count = 0;
};

} // namespace

Q_DECLARE_METATYPE(ViewKind)
Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(PixelCount)

class TestGraphViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsItsFrameAndColours_data();
    void drawsItsFrameAndColours();

private:
    std::unique_ptr<Fixture> m_fixture;
};

void TestGraphViews::init()
{
    m_fixture = std::make_unique<Fixture>();
}

void TestGraphViews::cleanup()
{
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

void TestGraphViews::drawsItsFrameAndColours_data()
{
    QTest::addColumn<ViewKind>("kind");
    // Without examinations the view stands alone, without a document.
    QTest::addColumn<QList<Exam>>("exams");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("yTitle");
    QTest::addColumn<QList<Probe>>("probes");
    QTest::addColumn<QList<PixelCount>>("counts");

    const QColor faintBlue = MLGraphics::faintBlueColor().toQColor();
    const QColor faintGray = MLGraphics::faintGrayColor().toQColor();
    const QColor grey = MLGraphics::grayColor().toQColor();
    const QColor purple(128, 0, 128);
    const QColor orange(255, 128, 0);

    QTest::newRow("score graph without document") << ViewKind::Score << QList<Exam>{} << QSize(400, 300)
                                                  << "Score" << QList<Probe>{} << QList<PixelCount>{};
    QTest::newRow("contribution graph without document")
        << ViewKind::Contribution << QList<Exam>{} << QSize(400, 300) << "Contribution" << QList<Probe>{}
        << QList<PixelCount>{};
    // A one-unit grey frame just inside the view and nothing else.
    QTest::newRow("legend without document")
        << ViewKind::Legend << QList<Exam>{} << QSize(220, 300) << QString()
        << QList<Probe>{{{0, 0}, {}, grey},
                        {{219, 150}, {}, grey},
                        {{110, 299}, {}, grey},
                        {{1, 1}, {}, Qt::white, 0}}
        << QList<PixelCount>{{Qt::white, 0, 218 * 298}};

    // Ages 5 and 10 with scores 20 and 10; the first is current.
    QTest::newRow("score graph")
        << ViewKind::Score << QList<Exam>{Exam{60, 0, 5}, Exam{120, 0, 15}} << QSize(420, 300) << "Score"
        << QList<Probe>{// The mark, a pixel back from the line's start (the line does not reach over it).
                        {{5, 20}, {-0.7, -0.7}, Qt::black, 10},
                        // The line is painted last, over the mark.
                        {{5, 20}, {}, Qt::black, 40, false},
                        // Inside the disc, away from the mark and the line (which runs down to the right).
                        {{5, 20}, {0, -7}, faintBlue},
                        {{5, 20}, {-7, 0}, faintBlue},
                        {{5, 20}, {-5, 5}, faintBlue},
                        // No disc around the examination that is not current.
                        {{10, 10}, {0, -7}, Qt::white, 0},
                        // The gray line between the two: neither black, nor white, nor tinted.
                        {{7.5, 15}, {}, QColor(128, 128, 128), 101}}
        << QList<PixelCount>{};
    // Air trapping 1, linear markings 2, nodular cystic 3, large lesions 0, general severity 2, at age 10;
    // bars 10 wide inside a band 20 wide.
    QTest::newRow("contribution graph")
        << ViewKind::Contribution << QList<Exam>{Exam{120, 0, 1, 2, 3, 0, 2}} << QSize(420, 300)
        << "Contribution"
        << QList<Probe>{{{10, 1}, {}, Qt::red},
                        {{10, 3.5}, {}, purple},
                        {{10, 6}, {}, orange},
                        {{10, 7.5}, {}, Qt::blue},
                        {{10, 12}, {}, faintGray},
                        // 7 units beside the middle is band, not bar.
                        {{10, 3.5}, {7, 0}, faintGray},
                        // Red from 0.1 up.
                        {{10, 0.5}, {}, Qt::red}} // Large lesions are 0: no green anywhere.
        << QList<PixelCount>{{Qt::green, 40, 0}};
}

void TestGraphViews::drawsItsFrameAndColours()
{
    QFETCH(ViewKind, kind);
    QFETCH(QList<Exam>, exams);
    QFETCH(QSize, size);
    QFETCH(QString, yTitle);
    QFETCH(QList<Probe>, probes);
    QFETCH(QList<PixelCount>, counts);

    // The view: standing alone, or the one of a patient's window.
    std::unique_ptr<QWidget> alone;
    QWidget* view = nullptr;
    if (exams.isEmpty()) {
        switch (kind) {
        case ViewKind::Score:
            alone = std::make_unique<BRCummulativeGraphView>();
            break;
        case ViewKind::Contribution:
            alone = std::make_unique<BRContributionGraphView>();
            break;
        case ViewKind::Legend:
            alone = std::make_unique<BRLegendView>();
            break;
        }
        view = alone.get();
    } else {
        HiliteDocument* document = m_fixture->newDocument();
        QVERIFY(document);
        setPatient(document, exams, 0);
        switch (kind) {
        case ViewKind::Score:
            view = document->cummulativeGraphView;
            break;
        case ViewKind::Contribution:
            view = document->componentGraphView;
            break;
        case ViewKind::Legend:
            view = document->cummulativeLegendView;
            break;
        }
    }
    view->resize(size);
    auto* graph = qobject_cast<LoomworkGraphView*>(view);
    auto* legend = qobject_cast<BRLegendView*>(view);
    QVERIFY(graph || legend);
    if (graph) {
        QCOMPARE(graph->yTitle(), yTitle);
        graph->setMinX(0.0);
        graph->setMaxX(20.0);
    }

    if (exams.isEmpty()) {
        RecordingDrawingContext context;
        if (graph) {
            QVERIFY(graph->drawInContext(context));
            GRAPHS_COMPARE_OPERATIONS(context.operations(),
                                      record([&] { graph->LoomworkGraphView::drawGraph(); }));
        } else {
            QVERIFY(legend->drawInContext(context));
            QCOMPARE(context.operations().size(), 1);
            QCOMPARE(context.operations().at(0).kind, DrawingOperation::Kind::FrameRect);
            QCOMPARE(context.operations().at(0).rect, QRectF(QPointF(0, 0), QSizeF(size)));
        }
    }

    auto* printable = dynamic_cast<LoomworkPrintable*>(view);
    QVERIFY(printable);
    const QImage image = paintedImage(*printable, size);
    for (const Probe& probe : probes) {
        const QPointF at =
            (graph ? graph->pointForXY(probe.point.x(), probe.point.y()) : probe.point) + probe.offset;
        const QColor colour = image.pixelColor(qFloor(at.x()), qFloor(at.y()));
        QVERIFY2(isNear(colour, probe.colour, probe.tolerance) == probe.matches,
                 qPrintable(QStringLiteral("(%1, %2) + (%3, %4): %5, %6 %7 within %8")
                                .arg(probe.point.x())
                                .arg(probe.point.y())
                                .arg(probe.offset.x())
                                .arg(probe.offset.y())
                                .arg(colorText(colour), probe.matches ? "expected" : "not expected",
                                     colorText(probe.colour))
                                .arg(probe.tolerance)));
    }
    for (const PixelCount& count : counts)
        QCOMPARE(countPixels(image, count.colour, count.tolerance), count.count);
}

QTEST_MAIN(TestGraphViews)
#include "tst_GraphViews.moc"
