// The total score graph: per plotted examination its disc (current one only) and its mark, then the gray
// line through all plotted examinations, over the base's frame; skipped examinations leave no trace.
#include "GraphsTestSupport.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRCummulativeGraphView.h"

using namespace GraphsTestSupport;

namespace {

// Age in years from the months field alone: 36 months give 3.0, and an examination of 0 months and
// 20 days stands at 0.0. An examination without a date also yields 0.0, merely so that the empty
// optional is not dereferenced; no row expects such an examination to be plotted.
double ageOf(const Exam& exam)
{
    return exam.months ? *exam.months / 12.0 : 0.0;
}

// The five category scores are summed as integers and taken from 25, so a higher total means less
// disease: scores 1, 1, 1, 0 and 2 give 25 - 5 = 20.
double scoreOf(const Exam& exam)
{
    return 25.0 - static_cast<double>(exam.airTrapping + exam.linearMarkings + exam.nodularCystic +
                                      exam.largeLesions + exam.generalSeverity);
}

// What the series should paint, from a list of tokens: "M2" the mark of examination 2, "D2" its disc,
// "L0,2" the gray line through examinations 0 and 2 ("L" alone: the empty line).
QList<DrawingOperation> expectedSeries(BRCummulativeGraphView* view, const QList<Exam>& exams,
                                       const QString& tokens)
{
    QList<DrawingOperation> result;
    // Places come from the view's own conversion, so the expectation must be built while the view
    // still has the x range it was drawn with.
    auto point = [&](int i) { return view->pointForXY(ageOf(exams.at(i)), scoreOf(exams.at(i))); };
    // Tokens are handled from left to right and the result is compared in order, so the string
    // also fixes what is painted over what.
    for (const QString& token : tokens.split(u' ', Qt::SkipEmptyParts)) {
        const QString rest = token.mid(1);
        switch (token.at(0).toLatin1()) {
        case 'M': {
            const int i = rest.toInt();
            // The mark is recorded from the view's own plotMark, so the comparison checks its
            // place, colour and turn in the order, not the shape that plotMark gives it.
            result += record([&] {
                MLGraphics::setColorBlack();
                view->plotMark(1, ageOf(exams.at(i)), scoreOf(exams.at(i)));
            });
            break;
        }
        case 'D': {
            // The disc is 20 units across and centred on the point: a point at x 100 gives a
            // rectangle from 90 to 110.
            const QPointF p = point(rest.toInt());
            result << fillOvalOperation(QRectF(p.x() - 10, p.y() - 10, 20, 20), MLGraphics::faintBlueColor());
            break;
        }
        case 'L': {
            QList<QPointF> points;
            // For "L" alone nothing is left to split, yet a stroke without points is still
            // expected, because the view issues the line even when nothing is plotted.
            for (const QString& i : rest.split(u',', Qt::SkipEmptyParts))
                points << point(i.toInt());
            result << strokeOperation(points, 1.0, Color::grayColor());
            break;
        }
        default:
            // A mistyped token ends the run at once instead of quietly shortening the expected
            // list.
            qFatal("bad token %s", qPrintable(token));
        }
    }
    return result;
}

} // namespace

// Each test works on a new fixture and the document made by it. The expected operations are
// spelled as tokens in the data rows and turned into drawing operations by expectedSeries, which
// asks the view itself for coordinates.
class TestBRCummulativeGraphView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsTheSeriesOverTheFrame_data();
    void drawsTheSeriesOverTheFrame();
    void readsTheDocumentAfreshEachPass();

private:
    std::unique_ptr<Fixture> m_fixture;
    HiliteDocument* m_document = nullptr;
};

void TestBRCummulativeGraphView::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_document = m_fixture->newDocument();
    QVERIFY(m_document);
}

void TestBRCummulativeGraphView::cleanup()
{
    // The collected errors belong to the fixture, so they have to be checked before it is
    // released.
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

void TestBRCummulativeGraphView::drawsTheSeriesOverTheFrame_data()
{
    QTest::addColumn<QList<Exam>>("exams");
    QTest::addColumn<bool>("hasBirthDate");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("hilite");
    QTest::addColumn<QString>("expected");

    // With ageOf and scoreOf these three stand at 2, 3 and 4 years with scores 20, 16 and 24, so
    // no two marks or discs coincide.
    const Exam at2{24, 0, 1, 1, 1, 0, 2};
    const Exam at3{36, 0, 2, 2, 1, 1, 3};
    const Exam at4{48, 0, 0, 0, 0, 0, 1};
    const Exam noDate{std::nullopt};
    const Exam atBirth{0};
    const Exam underAMonth{0, 20};
    const Exam beforeBirth{-5};
    const Exam dayBeforeBirth{0, -1};

    QTest::newRow("disc and mark per examination, line last")
        << QList<Exam>{at2, at3, at4} << true << 1 << true << "M0 D1 M1 M2 L0,1,2";
    QTest::newRow("highlight turned off")
        << QList<Exam>{at2, at3, at4} << true << 1 << false << "M0 M1 M2 L0,1,2";
    QTest::newRow("highlight on the first examination")
        << QList<Exam>{at2, at3, at4} << true << 0 << true << "D0 M0 M1 M2 L0,1,2";
    // Token numbers are positions in the full list, skipped examinations included, which is why
    // the current one is 6. Examinations 2 and 3 both fall on age 0 and score 25, and each still
    // gets its own mark and its own point in the line.
    QTest::newRow("plotted from birth on; skipped: no date, before birth")
        << QList<Exam>{at2, noDate, atBirth, underAMonth, beforeBirth, dayBeforeBirth, at4} << true << 6
        << true << "M0 M2 M3 D6 M6 L0,2,3,6";
    QTest::newRow("skipped current examination: no disc anywhere")
        << QList<Exam>{at2, noDate, at4} << true << 1 << true << "M0 M2 L0,2";
    QTest::newRow("line starts at the first plotted examination")
        << QList<Exam>{noDate, beforeBirth, at3, at4} << true << 3 << true << "M2 D3 M3 L2,3";
    QTest::newRow("one plotted examination: a line of one point")
        << QList<Exam>{noDate, at3} << true << 1 << true << "D1 M1 L1";
    QTest::newRow("no birth date: nothing plotted") << QList<Exam>{at2, at3} << false << 0 << true << "L";
}

void TestBRCummulativeGraphView::drawsTheSeriesOverTheFrame()
{
    QFETCH(QList<Exam>, exams);
    QFETCH(bool, hasBirthDate);
    QFETCH(int, current);
    QFETCH(bool, hilite);
    QFETCH(QString, expected);

    setPatient(m_document, exams, current, hasBirthDate);
    m_document->hilite = hilite;
    BRCummulativeGraphView* view = m_document->cummulativeGraphView;
    // The qualified call runs the base class's drawing without the override, which gives the frame
    // by itself. It is recorded after the patient and highlight are set, in the same state as the
    // full pass below.
    const QList<DrawingOperation> frame = record([&] { view->LoomworkGraphView::drawGraph(); });
    RecordingDrawingContext context;
    QVERIFY(view->drawInContext(context));
    const QList<DrawingOperation> all = context.operations();

    // An empty frame would make the prefix comparison below succeed without checking anything.
    QVERIFY(!frame.isEmpty());
    GRAPHS_COMPARE_OPERATIONS(all.mid(0, frame.size()), frame);
    GRAPHS_COMPARE_OPERATIONS(all.mid(frame.size()), expectedSeries(view, exams, expected));
}

void TestBRCummulativeGraphView::readsTheDocumentAfreshEachPass()
{
    const Exam first{24, 0, 1, 1, 1, 1, 1};
    setPatient(m_document, {first, Exam{36}}, 0);
    BRCummulativeGraphView* view = m_document->cummulativeGraphView;
    RecordingDrawingContext before;
    QVERIFY(view->drawInContext(before));

    // A changed score, a moved range and another current examination all show at the next pass.
    m_document->patientRecord()->brRecordsArray().at(0)->setAirTrapping(10);
    view->setMaxX(10.0);
    m_document->setCurrentExam(1);
    RecordingDrawingContext after;
    QVERIFY(view->drawInContext(after));
    const QList<Exam> changed{Exam{24, 0, 10, 1, 1, 1, 1}, Exam{36}};
    const QList<DrawingOperation> operations = after.operations();
    // The last four operations are two marks, one disc and the line, each mark being a single
    // operation. The frame is left out here because the new range changes it too. The first
    // examination's score has dropped from 20 to 25 - 14 = 11.
    GRAPHS_COMPARE_OPERATIONS(operations.mid(operations.size() - 4),
                              expectedSeries(view, changed, "M0 D1 M1 L0,1"));
    QVERIFY(!(before.operations() == after.operations()));
}

QTEST_MAIN(TestBRCummulativeGraphView)
#include "tst_BRCummulativeGraphView.moc"
