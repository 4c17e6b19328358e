// The legend: the document's eleven summary strings at fixed places in the 9-unit label font, coloured
// like the contribution graph while its tab is selected (in both legends at once), inside a grey frame.
#include "GraphsTestSupport.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRLegendView.h"
#include "platform/widgets/StringDrawing.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>

using namespace GraphsTestSupport;

// The tests fill the document through its patient record, note and identifier fields, then let a
// legend draw into a recording context and compare texts, fonts, colours and places. Expected
// strings are read from the document, so the wording of the summary lines is not fixed here, apart
// from the line break before the note.
class TestBRLegendView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsTheSummaryLines_data();
    void drawsTheSummaryLines();
    void noteStartsOnTheLineBelowItsLabel();
    void textsStayInsideTheFrame_data();
    void textsStayInsideTheFrame();
    void drawsAgainWhatChanged_data();
    void drawsAgainWhatChanged();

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
    // This runs before the reset because the error list goes away with the fixture.
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
}

// Each list holds one colour per line from the top and must have eleven entries, since the test
// indexes it by line. Entries 4 to 8 are the five categories; the identity lines above and the
// total and notes below stay black on both tabs.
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
    // Confirms that tab 1 is the one the document treats as the contribution graph; the expected
    // colours rest on that.
    QCOMPARE(m_document->showingContributionGraph(), tab == 1);

    // The order is that of drawing: text i belongs to ys[i] and colours[i].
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
    // Lines stand 18 units apart, with a gap of two steps where a line is left blank: 64 + 36 =
    // 100 after the age and 190 + 36 = 226 after the total.
    const QList<double> ys{10, 28, 46, 64, 100, 118, 136, 154, 172, 190, 226};

    // Both legends, whichever graph they stand beside, draw the same, from the top down.
    for (BRLegendView* legend : {m_document->cummulativeLegendView, m_document->componentLegendView}) {
        QVERIFY(legend->isFlipped());
        // High and wide enough for every line: a legend draws only what fits inside its frame.
        legend->resize(220, 300);
        RecordingDrawingContext context;
        QVERIFY(legend->drawInContext(context));
        const QList<DrawingOperation> operations = context.operations();
        // Eleven texts and then the frame, which comes last and so is painted over the texts.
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
    // The label ends in a carriage return, which puts the note on a line of its own, while the
    // line feed typed inside the note is kept as it is.
    QVERIFY(texts.at(10).endsWith(QStringLiteral("\rclear\nlungs")));
}

void TestBRLegendView::noteStartsOnTheLineBelowItsLabel()
{
    setPatient(m_document, {Exam{30}}, 0);
    BRLegendView* legend = m_document->cummulativeLegendView;
    legend->resize(240, 320);
    // Sets the note, paints the legend and counts the pixel rows that are not plain white in the
    // area where the note itself should appear.
    auto inkRows = [&](const QString& note) {
        m_document->noteText->setPlainText(note);
        const QImage image = paintedImage(*legend, legend->size());
        // Rows from the second line of the notes text on that hold ink, leaving out the frame.
        const TextBlockLayout layout(QStringLiteral("Notes:\rW"), Font::labelFontOfSize(9));
        int rows = 0;
        for (int y = qCeil(226 + layout.lineRect(1).top()); y < image.height() - 1; ++y) {
            for (int x = 1; x < image.width() - 1; ++x) {
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    // One inked pixel is enough, so a row counts once however much it holds.
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    };
    // The empty note shows that the label alone leaves no ink in the counted rows; whatever the
    // next check finds must therefore come from the note.
    QCOMPARE(inkRows(QString()), 0);
    QVERIFY(inkRows(QStringLiteral("WWWW")) > 3);
}

// The line counts include the "Notes:" label, so 2 means the label and one line of note, and 5 the
// label and four lines. Only the notes are covered by noteCut; whether the identifier is cut is
// worked out in the test from its measured width.
void TestBRLegendView::textsStayInsideTheFrame_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("noteLines"); // lines of the notes text drawn (at least, in a closer legend)
    QTest::addColumn<bool>("noteCut");  // whether the notes end in "…"
    QTest::addColumn<bool>("closer");   // whether the lines stand closer than the usual 18 units

    const QString sentence =
        QStringLiteral("Right upper lobe consolidation, improving since the last film; ");
    const QSize window(220, 300);
    QTest::newRow("short note: as it stands") << "AB123"
                                              << "clear lungs" << window << 2 << false << false;
    QTest::newRow("long note: wrapped") << "AB123" << sentence + sentence << window << 4 << false << false;
    QTest::newRow("too long a note: cut") << "AB123" << sentence.repeated(10) << window << 5 << true << false;
    // There is no space to break at, so five drawn lines are reached only if the text is also
    // broken inside the word.
    QTest::newRow("unbreakable note") << "AB123" << QString(300, u'W') << window << 5 << true << false;
    QTest::newRow("long identifier: one line, cut")
        << QString(80, u'8') << "clear" << window << 2 << false << false;
    // Just high enough at the usual places for the label and one line of notes.
    const int usual =
        236 + qCeil(sizeWithAttributes(QStringLiteral("Notes:\rW"), {Font::labelFontOfSize(9), {}}).height());
    QTest::newRow("lowest legend at the usual places")
        << "AB123" << sentence.repeated(10) << QSize(220, usual) << 2 << true << false;
    QTest::newRow("low legend: lines closer, the note kept")
        << "AB123"
        << "clear" << QSize(220, 230) << 2 << false << true;
    // One unit lower than the lowest legend at the usual places, so this row and that one together
    // pin the exact height at which the lines start to move closer.
    QTest::newRow("low legend: lines closer, the note cut")
        << "AB123" << sentence.repeated(10) << QSize(220, usual - 1) << 2 << true << true;
}

void TestBRLegendView::textsStayInsideTheFrame()
{
    QFETCH(QString, identifier);
    QFETCH(QString, note);
    QFETCH(QSize, size);
    QFETCH(int, noteLines);
    QFETCH(bool, noteCut);
    QFETCH(bool, closer);

    setPatient(m_document, {Exam{30}}, 0);
    // The identifier goes in through the window's text field, looked up by object name; renaming
    // the field there would make this lookup return null.
    m_document->window()->findChild<QLineEdit*>(QStringLiteral("referenceIDField"))->setText(identifier);
    m_document->noteText->setPlainText(note);
    BRLegendView* legend = m_document->cummulativeLegendView;
    // A widget cannot be resized below its minimum size, so the minimum is lifted first; otherwise
    // the low legends of the data rows might not get their height.
    legend->setMinimumSize(0, 0);
    legend->resize(size);
    RecordingDrawingContext context;
    QVERIFY(legend->drawInContext(context));

    // Every text's box lies inside the frame's one-unit line.
    const QRectF inside = QRectF(legend->rect()).adjusted(1, 1, -1, -1);
    const QList<DrawingOperation> texts = context.operations(DrawingOperation::Kind::Text);
    for (const DrawingOperation& text : texts) {
        // The box is measured from the text as drawn, in its own font, so the notes count with all
        // their lines.
        const QRectF box(text.point, sizeWithAttributes(text.text, {text.font, {}}));
        QVERIFY2(inside.contains(box), qPrintable(text.description()));
    }
    // Every line, evenly spaced, with a blank line after the age and after the total; a line that does
    // not fit its width is cut.
    QCOMPARE(texts.size(), 11);
    // The first line stands at 10, so the second line's place gives the step: 28 - 10 = 18 at the
    // usual places. All other places are then checked against this one value.
    const double step = texts.at(1).point.y() - 10;
    if (closer) {
        // A closer step must still be at least one line's height, or neighbouring lines would
        // overlap.
        QVERIFY2(step < 18 &&
                     step >= sizeWithAttributes(QStringLiteral("W"), {texts.first().font, {}}).height(),
                 qPrintable(QString::number(step)));
    } else {
        QCOMPARE(step, 18.0);
    }
    // Steps 4 and 11 are missing because they are the blank lines. At the usual spacing the notes
    // stand at 10 + 12 * 18 = 226.
    const int stepsDown[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12};
    for (int i = 0; i < 11; ++i)
        QCOMPARE(texts.at(i).point, QPointF(10, 10 + stepsDown[i] * step));
    const QString id = m_document->patientIDString();
    // Texts start 10 units from the left and keep 10 free on the right, so in a legend 220 wide an
    // identifier line may be up to 200 wide. The two checks below work both ways: a line that fits
    // must be unchanged, and one that does not must end in the ellipsis.
    const bool idFits = sizeWithAttributes(id, {texts.first().font, {}}).width() <= size.width() - 20;
    QCOMPARE(texts.first().text == id, idFits);
    QCOMPARE(texts.first().text.endsWith(QChar(0x2026)), !idFits);

    const DrawingOperation& notes = texts.last();
    // Lines closer by whole units can leave room for more of the notes than the one line they keep.
    const int drawnLines = TextBlockLayout(notes.text, notes.font).lineCount();
    if (closer)
        QVERIFY2(drawnLines >= noteLines, qPrintable(notes.text));
    else
        QCOMPARE(drawnLines, noteLines);
    QCOMPARE(notes.text.endsWith(QChar(0x2026)), noteCut);
    // Where the note takes a single line and nothing is cut, the text drawn must be exactly the
    // document's string.
    if (noteLines == 2 && !noteCut)
        QCOMPARE(notes.text, m_document->notesString());
}

// The strings select the branch in the test; one that it does not name would fall through to the
// tab change.
void TestBRLegendView::drawsAgainWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another note") << "note";
    QTest::newRow("another identifier") << "identifier";
    QTest::newRow("a lower, narrower legend") << "size";
    QTest::newRow("another application font") << "font";
    QTest::newRow("the contribution tab") << "tab";
}

// Draws a legend, changes one thing, draws it again and compares the result with a new legend in
// the same state. Anything wrongly kept from the first pass shows up as a difference.
void TestBRLegendView::drawsAgainWhatChanged()
{
    QFETCH(QString, change);

    const QFont applicationFont = QGuiApplication::font();
    // The application font is shared by the whole process. The guard puts it back even when a
    // failed check returns early, so that later tests do not measure their texts in another font.
    const auto restore = qScopeGuard([&] { QGuiApplication::setFont(applicationFont); });
    setPatient(m_document, {Exam{30, 0, 1, 2, 3, 4, 5}}, 0);
    auto* identifier = m_document->window()->findChild<QLineEdit*>(QStringLiteral("referenceIDField"));
    const QString sentence =
        QStringLiteral("Right upper lobe consolidation, improving since the last film; ");
    identifier->setText(QStringLiteral("AB123"));
    // Long enough to be wrapped and cut, so that where its lines end depends on font, size and text.
    m_document->noteText->setPlainText(sentence.repeated(10));
    BRLegendView* legend = m_document->cummulativeLegendView;
    legend->setMinimumSize(0, 0);
    legend->resize(220, 300);
    RecordingDrawingContext before;
    QVERIFY(legend->drawInContext(before));

    // Exactly one thing changes per row, so a failing row names the change that the legend missed.
    if (change == QLatin1String("note"))
        m_document->noteText->setPlainText(QStringLiteral("clear lungs"));
    else if (change == QLatin1String("identifier"))
        identifier->setText(QStringLiteral("CF-042"));
    else if (change == QLatin1String("size"))
        legend->resize(160, 236);
    else if (change == QLatin1String("font"))
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    else
        tabsOf(m_document)->setCurrentIndex(1);
    RecordingDrawingContext after;
    QVERIFY(legend->drawInContext(after));

    // What a legend that never drew before draws.
    BRLegendView fresh;
    // The new legend reads the same document and takes the other's current size, which leaves its
    // lack of an earlier pass as the difference between the two.
    fresh.setOwningDocument(m_document);
    fresh.setMinimumSize(0, 0);
    fresh.resize(legend->size());
    RecordingDrawingContext expected;
    QVERIFY(fresh.drawInContext(expected));
    // The change must be visible at all; without this check a change with no effect on the drawing
    // would pass the comparisons below.
    QVERIFY(after.operations() != before.operations());
    // Comparing the descriptions first makes a failure print readable text; the operations
    // themselves are compared after that.
    QCOMPARE(after.description(), expected.description());
    QVERIFY(after.operations() == expected.operations());
}

QTEST_MAIN(TestBRLegendView)
#include "tst_BRLegendView.moc"
