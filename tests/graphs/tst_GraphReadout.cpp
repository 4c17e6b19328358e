// The pointer's readout on both graphs: moving over an examination's mark names the examination that a
// click there makes current (its date, age and what the graph shows of it), nothing between marks or
// outside the plot, and hovering never draws the graph's content again.
#include "GraphsTestSupport.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "platform/core/DateFormatter.h"

#include <QToolTip>

using namespace GraphsTestSupport;

namespace {

// A graph that counts its drawing passes.
template <typename View> class CountingView : public View
{
public:
    int passes = 0;
    void drawGraph() override
    {
        ++passes;
        View::drawGraph();
    }
};

// Ages 2, 5 and 8 years: totals 20, 12 and 25 (no points taken off the last).
const QList<Exam> kExams{Exam{24, 0, 1, 1, 1, 1, 1}, Exam{60, 0, 3, 3, 3, 2, 2}, Exam{96}};

QString dateText(const Exam& exam)
{
    return DateFormatter::createShortStyle()->stringFromDate(
        localMidnight(kBirthDay.addMonths(*exam.months).addDays(exam.days)));
}

// What the readout says of examination i, in English.
QString scoreReadout(int i, const QString& age)
{
    const Exam& e = kExams.at(i);
    const std::int64_t total =
        25 - (e.airTrapping + e.linearMarkings + e.nodularCystic + e.largeLesions + e.generalSeverity);
    return QStringLiteral("Exam Date: %1\nAge: %2\nTotal: %3").arg(dateText(e), age).arg(total);
}

QString contributionReadout(int i, const QString& age)
{
    const Exam& e = kExams.at(i);
    const std::int64_t total =
        25 - (e.airTrapping + e.linearMarkings + e.nodularCystic + e.largeLesions + e.generalSeverity);
    return QStringLiteral("Exam Date: %1\nAge: %2\nAir Trapping: %3\nLinear Markings: %4\nNodular Cystic: "
                          "%5\nLarge Lesions: %6\nGeneral Severity: %7\nTotal: %8")
        .arg(dateText(e), age)
        .arg(e.airTrapping)
        .arg(e.linearMarkings)
        .arg(e.nodularCystic)
        .arg(e.largeLesions)
        .arg(e.generalSeverity)
        .arg(total);
}

} // namespace

class TestGraphReadout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readoutNamesTheExaminationUnderThePointer_data();
    void readoutNamesTheExaminationUnderThePointer();

private:
    std::unique_ptr<Fixture> m_fixture;
    HiliteDocument* m_document = nullptr;
};

void TestGraphReadout::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_document = m_fixture->newDocument();
    QVERIFY(m_document);
    setPatient(m_document, kExams, 0);
}

void TestGraphReadout::cleanup()
{
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

void TestGraphReadout::readoutNamesTheExaminationUnderThePointer_data()
{
    QTest::addColumn<bool>("contribution");
    // Where the pointer goes, in graph coordinates, and how far from there in view units.
    QTest::addColumn<QPointF>("graphPoint");
    QTest::addColumn<QPointF>("offset");
    // The examination named, or -1 for none.
    QTest::addColumn<int>("examination");

    // Score graph: marks at (2, 20), (5, 12) and (8, 25), the last on the plot area's top edge.
    QTest::newRow("score: on a mark") << false << QPointF(5, 12) << QPointF() << 1;
    QTest::newRow("score: beside a mark") << false << QPointF(2, 20) << QPointF(-3, 4) << 0;
    QTest::newRow("score: on the mark at the top edge") << false << QPointF(8, 25) << QPointF(0, 1) << 2;
    QTest::newRow("score: on the line between marks") << false << QPointF(3.5, 16) << QPointF() << -1;
    QTest::newRow("score: at a mark's age, far above it") << false << QPointF(5, 20) << QPointF() << -1;
    QTest::newRow("score: just too far from a mark") << false << QPointF(5, 12) << QPointF(7, 0) << -1;
    QTest::newRow("score: left of the y axis") << false << QPointF(0, 20) << QPointF(-10, 0) << -1;
    // Contribution graph: bars 10 wide; the first from 0.1 to 5 points, the second to 13, the last
    // (nothing taken off) a sliver at the bottom.
    QTest::newRow("contribution: on a bar") << true << QPointF(5, 6) << QPointF() << 1;
    QTest::newRow("contribution: at a bar's edge") << true << QPointF(2, 1) << QPointF(4.5, 0) << 0;
    QTest::newRow("contribution: just above a bar") << true << QPointF(2, 5) << QPointF(0, -2) << 0;
    QTest::newRow("contribution: on the sliver of nought points")
        << true << QPointF(8, 0) << QPointF(0, -1) << 2;
    QTest::newRow("contribution: above a bar") << true << QPointF(5, 20) << QPointF() << -1;
    QTest::newRow("contribution: between bars") << true << QPointF(3.5, 1) << QPointF() << -1;
    QTest::newRow("contribution: below the x axis") << true << QPointF(5, 0) << QPointF(0, 12) << -1;
}

void TestGraphReadout::readoutNamesTheExaminationUnderThePointer()
{
    QFETCH(bool, contribution);
    QFETCH(QPointF, graphPoint);
    QFETCH(QPointF, offset);
    QFETCH(int, examination);

    CountingView<BRCummulativeGraphView> score;
    CountingView<BRContributionGraphView> bars;
    BRGraphView* view = contribution ? static_cast<BRGraphView*>(&bars) : &score;
    view->setOwningDocument(m_document);
    view->resize(456, 300);
    view->setMinX(0.0);
    view->setMaxX(20.0);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTRY_VERIFY(score.passes + bars.passes > 0);
    const int passes = score.passes + bars.passes;

    const QPoint where = (view->pointForXY(graphPoint.x(), graphPoint.y()) + offset).toPoint();
    // Moves go to the view's own window: on the offscreen screen the document's window may lie above it.
    // Over the plot first, so that the move to the place tested changes what is shown.
    QTest::mouseMove(view->windowHandle(), view->pointForXY(12, 24).toPoint());
    QCOMPARE(view->currentReadout(), QString());
    QTest::mouseMove(view->windowHandle(), where);
    if (examination < 0) {
        QCOMPARE(view->currentReadout(), QString());
    } else {
        const QString age = m_document->ageTextForIndex(examination);
        QCOMPARE(age, QStringLiteral("%1y 0m").arg(*kExams.at(examination).months / 12));
        const QString expected =
            contribution ? contributionReadout(examination, age) : scoreReadout(examination, age);
        QCOMPARE(view->currentReadout(), expected);
        QTRY_COMPARE(QToolTip::text(), expected);
    }
    // Back over nothing, and out of the view: no readout.
    QTest::mouseMove(view->windowHandle(), view->pointForXY(12, 24).toPoint());
    QCOMPARE(view->currentReadout(), QString());
    QTRY_VERIFY(!QToolTip::isVisible());

    // Hovering drew nothing again: the picture comes from the cache.
    view->repaint();
    QCOMPARE(score.passes + bars.passes, passes);

    // A click at the same place makes current the examination named (or, between marks, the one the
    // same rule finds nearest in age).
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, where);
    const std::int64_t chosen =
        m_document->examinationForAge(view->graphPointForViewPoint(QPointF(where)).x());
    QCOMPARE(m_document->currentExam(), chosen);
    if (examination >= 0)
        QCOMPARE(chosen, examination);
}

QTEST_MAIN(TestGraphReadout)
#include "tst_GraphReadout.moc"
