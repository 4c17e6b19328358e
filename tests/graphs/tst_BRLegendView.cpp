// The legend: the document's eleven summary strings at fixed places in the 9-unit label font, coloured
// like the contribution graph while its tab is selected (in both legends at once), inside a grey frame.
#include "GraphsTestSupport.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRLegendView.h"
#include "platform/widgets/StringDrawing.h"

#include <QPlainTextEdit>
#include <QTabWidget>

using namespace GraphsTestSupport;

class TestBRLegendView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsTheSummaryLines_data();
    void drawsTheSummaryLines();
    void noteStartsOnTheLineBelowItsLabel();

private:
    std::unique_ptr<Fixture> m_fixture;
    HiliteDocument* m_document = nullptr;
};

void TestBRLegendView::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_document = m_fixture->newDocument();
    QVERIFY(m_document);
}

void TestBRLegendView::cleanup()
{
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

void TestBRLegendView::drawsTheSummaryLines_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<Color>>("colours");

    const Color black = Color::blackColor();
    QTest::newRow("score tab: all black")
        << 0 << QList<Color>{black, black, black, black, black, black, black, black, black, black, black};
    QTest::newRow("contribution tab: the category key") << 1
                                                        << QList<Color>{black,
                                                                        black,
                                                                        black,
                                                                        black,
                                                                        Color::blueColor(),
                                                                        Color::orangeColor(),
                                                                        Color::purpleColor(),
                                                                        Color::greenColor(),
                                                                        Color::redColor(),
                                                                        black,
                                                                        black};
}

void TestBRLegendView::drawsTheSummaryLines()
{
    QFETCH(int, tab);
    QFETCH(QList<Color>, colours);

    setPatient(m_document, {Exam{30, 0, 1, 2, 3, 4, 5}}, 0);
    m_document->noteText->setPlainText(QStringLiteral("clear\nlungs"));
    tabsOf(m_document)->setCurrentIndex(tab);
    QCOMPARE(m_document->showingContributionGraph(), tab == 1);

    const QStringList texts{m_document->patientIDString(),
                            m_document->birthDateString(),
                            m_document->examDateString(),
                            m_document->ageString(),
                            m_document->airTrappingString(),
                            m_document->linearMarkingsString(),
                            m_document->nodularCysticString(),
                            m_document->largeLesionsString(),
                            m_document->generalSeverityString(),
                            m_document->totalScoreString(),
                            m_document->notesString()};
    const QList<double> ys{10, 28, 46, 64, 100, 118, 136, 154, 172, 190, 226};

    // Both legends, whichever graph they stand beside, draw the same, from the top down.
    for (BRLegendView* legend : {m_document->cummulativeLegendView, m_document->componentLegendView}) {
        QVERIFY(legend->isFlipped());
        RecordingDrawingContext context;
        QVERIFY(legend->drawInContext(context));
        const QList<DrawingOperation> operations = context.operations();
        QCOMPARE(operations.size(), 12);
        for (int i = 0; i < 11; ++i) {
            const DrawingOperation& line = operations.at(i);
            QCOMPARE(line.kind, DrawingOperation::Kind::Text);
            QCOMPARE(line.text, texts.at(i));
            QCOMPARE(line.point, QPointF(10, ys.at(i)));
            QCOMPARE(line.fontPixelSize(), 9);
            QVERIFY2(line.color == colours.at(i), qPrintable(line.description()));
        }
        const DrawingOperation& frame = operations.at(11);
        QCOMPARE(frame.kind, DrawingOperation::Kind::FrameRect);
        QCOMPARE(frame.rect, QRectF(legend->rect()));
        QCOMPARE(frame.color, MLGraphics::grayColor());
    }
    QVERIFY(texts.at(10).endsWith(QStringLiteral("\rclear\nlungs")));
}

void TestBRLegendView::noteStartsOnTheLineBelowItsLabel()
{
    setPatient(m_document, {Exam{30}}, 0);
    BRLegendView* legend = m_document->cummulativeLegendView;
    legend->resize(240, 320);
    auto inkRows = [&](const QString& note) {
        m_document->noteText->setPlainText(note);
        const QImage image = paintedImage(*legend, legend->size());
        // Rows from the second line of the notes text on that hold ink, leaving out the frame.
        const TextBlockLayout layout(QStringLiteral("Notes:\rW"), Font::labelFontOfSize(9));
        int rows = 0;
        for (int y = qCeil(226 + layout.lineRect(1).top()); y < image.height() - 1; ++y) {
            for (int x = 1; x < image.width() - 1; ++x) {
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    };
    QCOMPARE(inkRows(QString()), 0);
    QVERIFY(inkRows(QStringLiteral("WWWW")) > 3);
}

QTEST_MAIN(TestBRLegendView)
#include "tst_BRLegendView.moc"
