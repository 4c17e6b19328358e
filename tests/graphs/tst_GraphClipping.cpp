// Both graphs keep what they draw for an examination outside the axis ranges (a stored total of −5 or 40,
// an age off an axis fitted to an unsorted list) inside the plot area: nothing lands on the axes, their
// labels, the titles or the caption. Examinations within the ranges are drawn whole, without a clip.
#include "GraphsTestSupport.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"

#include <QPainter>

using namespace GraphsTestSupport;

namespace {

// Totals: −5 takes 30 points off 25 (a stack above the plot's top), 40 gives 15 back (a red segment
// below the x axis).
const Exam kMinusFive{120, 0, 6, 6, 6, 6, 6};
const Exam kForty{180, 0, 0, 0, 0, 0, -15};
const Exam kTwelve{60, 0, 3, 3, 3, 2, 2};
const Exam kTwoYears{24, 0, 1, 1, 1, 1, 1};
const Exam kSevenYears{84, 0, 3, 3, 3, 2, 2};

QImage rendered(LoomworkGraphView* view, qreal pixelRatio)
{
    QImage image(view->size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->drawForOutput(painter);
    return image;
}

} // namespace

class TestGraphClipping : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingLeavesThePlotArea_data();
    void nothingLeavesThePlotArea();
    void examinationsWithinTheRangesAreNotClipped_data();
    void examinationsWithinTheRangesAreNotClipped();

private:
    BRGraphView* graphOf(bool contribution) const
    {
        return contribution ? static_cast<BRGraphView*>(m_document->componentGraphView)
                            : m_document->cummulativeGraphView;
    }

    std::unique_ptr<Fixture> m_fixture;
    HiliteDocument* m_document = nullptr;
};

void TestGraphClipping::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_document = m_fixture->newDocument();
    QVERIFY(m_document);
}

void TestGraphClipping::cleanup()
{
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

void TestGraphClipping::nothingLeavesThePlotArea_data()
{
    QTest::addColumn<bool>("contribution");
    QTest::addColumn<QList<Exam>>("exams");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("minX");
    QTest::addColumn<qreal>("pixelRatio");

    const QList<Exam> totals{kTwelve, kMinusFive, kForty};
    // Out of date order, the list's first and last examinations do not span the ages: an axis starting
    // at 5 years leaves the examination at 2 years to its left.
    const QList<Exam> unsorted{kSevenYears, kTwoYears, kForty};
    for (const bool contribution : {false, true}) {
        const char* graph = contribution ? "contribution" : "score";
        QTest::addRow("%s: totals -5 and 40", graph) << contribution << totals << 1 << 0.0 << qreal(1);
        QTest::addRow("%s: totals -5 and 40, current 40, 2x", graph)
            << contribution << totals << 2 << 0.0 << qreal(2);
        QTest::addRow("%s: an age left of the axis", graph)
            << contribution << unsorted << 1 << 5.0 << qreal(1);
    }
}

void TestGraphClipping::nothingLeavesThePlotArea()
{
    QFETCH(bool, contribution);
    QFETCH(QList<Exam>, exams);
    QFETCH(int, current);
    QFETCH(double, minX);
    QFETCH(qreal, pixelRatio);

    setPatient(m_document, exams, current);
    BRGraphView* view = graphOf(contribution);
    view->resize(456, 300);
    view->setMinX(minX);
    view->setMaxX(20.0);
    const QImage drawn = rendered(view, pixelRatio);
    // The same graph without its document: its frame alone.
    view->setOwningDocument(nullptr);
    const QImage frame = rendered(view, pixelRatio);
    view->setOwningDocument(m_document);

    // Every device pixel outside the clip area is the frame's own; the axis lines are outside it.
    const QRectF clip = view->seriesClipArea();
    const QRect inside(QPoint(qCeil(clip.left() * pixelRatio), qCeil(clip.top() * pixelRatio)),
                       QPoint(qFloor(clip.right() * pixelRatio) - 1, qFloor(clip.bottom() * pixelRatio) - 1));
    int differentInside = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const bool same = drawn.pixel(x, y) == frame.pixel(x, y);
            if (inside.contains(x, y)) {
                differentInside += same ? 0 : 1;
                continue;
            }
            QVERIFY2(same, qPrintable(QStringLiteral("device pixel (%1, %2) is %3, not %4")
                                          .arg(x)
                                          .arg(y)
                                          .arg(colorText(drawn.pixelColor(x, y)),
                                               colorText(frame.pixelColor(x, y)))));
        }
    }
    // The examinations are drawn inside.
    QVERIFY(differentInside > 100);
}

void TestGraphClipping::examinationsWithinTheRangesAreNotClipped_data()
{
    QTest::addColumn<bool>("contribution");
    QTest::newRow("score") << false;
    QTest::newRow("contribution") << true;
}

void TestGraphClipping::examinationsWithinTheRangesAreNotClipped()
{
    QFETCH(bool, contribution);
    // 12 within the ranges, between −5 and 40 outside them: only the latter two are clipped (and the
    // score graph's line, which reaches them).
    setPatient(m_document, {kTwelve, kMinusFive, kForty}, 0);
    BRGraphView* view = graphOf(contribution);
    view->resize(456, 300);
    view->setMinX(0.0);
    view->setMaxX(20.0);
    RecordingDrawingContext context;
    QVERIFY(view->drawInContext(context));
    const QList<DrawingOperation> operations = context.operations();
    QList<int> clips;
    int depth = 0;
    const QPointF twelve = view->pointForXY(5, 12);
    for (int k = 0; k < operations.size(); ++k) {
        const DrawingOperation& operation = operations.at(k);
        if (operation.kind == DrawingOperation::Kind::SaveGraphicsState)
            ++depth;
        if (operation.kind == DrawingOperation::Kind::RestoreGraphicsState)
            --depth;
        if (operation.kind == DrawingOperation::Kind::ClipRect) {
            QCOMPARE(operation.rect, view->seriesClipArea());
            QCOMPARE(depth, 1);
            clips << k;
        }
        // What is drawn for the examination of 12 points is not clipped: its mark, its bar's segments.
        const QList<BezierPath::Element>& elements = operation.path.elements();
        const bool mark = operation.kind == DrawingOperation::Kind::Fill && elements.size() == 1 &&
                          elements.first().rect.center() == twelve;
        const bool segment = contribution && operation.kind == DrawingOperation::Kind::Stroke &&
                             !elements.isEmpty() && elements.first().point.x() == twelve.x();
        if (mark || segment)
            QVERIFY2(depth == 0, qPrintable(operation.description()));
    }
    QCOMPARE(depth, 0);
    // One clip per examination outside the ranges, and the score graph's line.
    QCOMPARE(clips.size(), contribution ? 2 : 3);

    // Within the ranges alone, nothing is clipped.
    setPatient(m_document, {kTwoYears, kTwelve}, 0);
    RecordingDrawingContext normal;
    QVERIFY(view->drawInContext(normal));
    QCOMPARE(normal.paintingOperations(), normal.operations());
}

QTEST_MAIN(TestGraphClipping)
#include "tst_GraphClipping.moc"
