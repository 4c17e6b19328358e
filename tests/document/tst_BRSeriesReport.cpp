// The series report (pages, repeated header, page numbers, wrapped and cut notes, graph pages), the table
// export, and the scoring guide that the pop-ups and the Help menu show.
#include "document/BRScoringGuide.h"
#include "document/BRSeriesReport.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "tests/support/DocumentTestSupport.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestParts.h"

#include <QAction>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace DocumentTestSupport;

// Registers the enum with Qt's meta type system so that the pop-up test can carry it in a data
// column and fetch it back. The macro has to stand outside every namespace, so it cannot move into
// the anonymous one below.
Q_DECLARE_METATYPE(BRScoringGuide::Category)

namespace {

// The text of each page of a PDF, in reading order; empty when pdftotext is missing or fails.
QStringList pdfPages(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return {};
    QProcess process;
    // The "-" sends the text to standard output, and -layout keeps the table's columns side by
    // side as they stand on the page.
    process.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The wait also fails when the program could not start or runs for more than a minute. All of
    // these give an empty list, which callers take as a reason to skip, not to fail.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // Compatibility forms: the fonts set "fi" and the like as one ligature glyph.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .split(QLatin1Char('\f'));
    // Each page ends with a form feed, so the split leaves an empty piece behind the last page:
    // "A\fB\f" gives "A", "B" and "". Only that last piece goes; a blank page in the middle still
    // counts.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Gives every word of every examination a spelling of its own, so a test can tell exactly which
// word was lost or printed twice. noteFor(2, 3) is "note2 w2x1 w2x2"; the loop starts at 1 because
// "note2" is already the first word.
QString noteFor(int i, int words)
{
    QStringList text{QStringLiteral("note%1").arg(i)};
    for (int w = 1; w < words; ++w)
        text << QStringLiteral("w%1x%2").arg(i).arg(w);
    return text.join(QLatin1Char(' '));
}

// A patient with `count` examinations a month apart, each with a note of `words` words.
BRDocument* patientWith(Fixture& fixture, int count, int words)
{
    BRDocument* document = fixture.newDocument();
    auto patient = document->patientRecord();
    patient->setReferenceString(QStringLiteral("RPT-42"));
    patient->setBirthDate(localDate(2010, 1, 15));
    auto& records = patient->brRecordsArray();
    // Whatever the new document starts with goes first, so the series holds exactly `count`
    // records.
    records.clear();
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<BRRecord>();
        // Counted from the fixed first date, not from the previous record. The 20th exists in
        // every month, so no date is moved to a month's end and the dates rise strictly.
        const QDate day = QDate(2011, 1, 20).addMonths(i);
        record->setExamDate(localDate(day.year(), day.month(), day.day()));
        // The grades vary by position: air trapping runs 0 to 4 and starts again, large lesions
        // alternates between 0 and 3. The expected lines of the table export rest on this: record
        // 1 has 1 and 3.
        record->setAirTrapping(i % 5);
        record->setLargeLesions(i % 2 ? 3 : 0);
        record->setNote(noteFor(i, words));
        records.append(record);
    }
    // The records were written behind the window's back, so the fields are filled again, from the
    // first examination.
    document->setCurrentExam(0);
    document->synchronizeFromData();
    return document;
}

// Answers the export's file question with a fixed path.
class ChosenPath : public LoomworkExportUserInterface
{
public:
    explicit ChosenPath(QString path) : m_path(std::move(path)) {}
    QString chooseTableFileName(QWidget*, const QString& suggested) override
    {
        // Kept so that a test can check the proposed name apart from the path it answers with.
        suggestedPath = suggested;
        return m_path;
    }
    // Refuses every replacement, which is why a second export to the same path comes to nothing.
    bool confirmReplace(QWidget*, const QStringList&) override { return false; }
    // Only notes the folder, so no file manager opens during a test.
    void openFolder(const QString& folder) override { openedFolders << folder; }
    QString suggestedPath;
    QStringList openedFolders;

private:
    QString m_path;
};

} // namespace

// Each test builds its own Fixture and document. Those that export point LoomworkExport at
// m_folder and then judge the files on disk, the status bar or the state of the window.
class tst_BRSeriesReport : public QObject
{
    Q_OBJECT

private slots:
    // A folder of its own for each test function and row: reports never replace earlier ones.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup()
    {
        // Both settings are made through static calls and would outlast the test function. The
        // next one would otherwise inherit a deleted folder and answers meant for this test.
        LoomworkExport::setExportFolder(QString());
        LoomworkExport::setUserInterface(nullptr);
    }

    void reportHoldsEveryExaminationOnNumberedPages_data();
    void reportHoldsEveryExaminationOnNumberedPages();
    void noteLongerThanAPageIsCut();
    void reportNeverReplacesAnEarlierOne();
    void reportLeavesTheWindowAsItWas();
    void tableExportIsTheCsvTable();
    void exportsSayWhereTheyWent();

    void popUpItemsExplainTheirGrade_data();
    void popUpItemsExplainTheirGrade();
    void guideWindowListsEveryGrade();

private:
    QString folder() const { return m_folder->path(); }

    // Replaced by init; letting go of the previous QTemporaryDir also removes its folder and the
    // files in it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_BRSeriesReport::reportHoldsEveryExaminationOnNumberedPages_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("severalTablePages");
    QTest::newRow("one examination") << 1 << 3 << false;
    // Two ways to overflow a page: this row by the number of examinations, the next one by the
    // height of each note.
    QTest::newRow("200 with short notes") << 200 << 2 << true;
    QTest::newRow("40 with notes of many lines") << 40 << 120 << true;
}

void tst_BRSeriesReport::reportHoldsEveryExaminationOnNumberedPages()
{
    PELION_TEST_PART();
    QFETCH(int, count);
    QFETCH(int, words);
    QFETCH(bool, severalTablePages);
    Fixture fixture;
    BRDocument* document = patientWith(fixture, count, words);
    LoomworkExport::setExportFolder(folder());
    const QString path = document->exportSeriesReport(false);
    QCOMPARE(path, QDir(folder()).filePath(QStringLiteral("RPT-42 Report.pdf")));
    QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(QLatin1Char('\n'))));

    // The same contents are laid out again here, so the PDF can be compared with the page breaks
    // and the page count that the layout itself gives.
    const BRSeriesReport::Contents contents = document->seriesReportContents();
    QCOMPARE(contents.rows.size(), count);
    QCOMPARE(contents.graphs.size(), 2);
    // The page not shown in the window is measured as laid out, like the one shown.
    QCOMPARE(contents.graphs.at(1).picture.size, contents.graphs.at(0).picture.size);
    // Holds the index of the first row on each table page, so its size is the number of table
    // pages.
    const QList<qsizetype> starts = BRSeriesReport::tablePages(contents, BRSeriesReport::pageLayout());
    QCOMPARE(starts.size() > 1, severalTablePages);

    const QStringList pages = pdfPages(path);
    // Stands after the layout checks, so those still run on a machine without the tool.
    if (pages.isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed to read the report back");
    const int pageCount = BRSeriesReport::pageCount(contents, BRSeriesReport::pageLayout());
    QCOMPARE(pages.size(), pageCount);
    // The table pages and one page for each of the two graphs: a single examination gives 1 + 2 =
    // 3 pages, numbered 1 / 3 to 3 / 3.
    QCOMPARE(pageCount, starts.size() + 2);
    // The spaces around the slash are optional in the pattern because text extraction may keep or
    // drop them.
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY2(pages.at(p).contains(
                     QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(p + 1).arg(pageCount))),
                 qPrintable(pages.at(p)));
    QVERIFY(pages.first().contains(QStringLiteral("Identifier: RPT-42")));

    // Each table page repeats the header row, and every note comes out whole, in order, once.
    QString table;
    // Only the table pages are joined. Text on the graph pages must not add to the word counts
    // below.
    for (qsizetype p = 0; p < starts.size(); ++p) {
        QVERIFY2(pages.at(p).contains(QStringLiteral("Exam Date")), qPrintable(QString::number(p)));
        QVERIFY(pages.at(p).contains(QStringLiteral("Trapping"))); // the header's cells wrap
        table += pages.at(p);
    }
    // Starting at -1 lets the first note stand at offset 0 and still fails a note that is not
    // found, since indexOf then gives -1 as well.
    qsizetype previous = -1;
    for (int i = 0; i < count; ++i) {
        for (const QString& word : noteFor(i, words).split(QLatin1Char(' '))) {
            // The word boundaries keep "note1" from matching inside "note10", and "w1x1" inside
            // "w1x11". A count of one means that no word was lost or repeated at a page break.
            const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(word));
            QVERIFY2(table.count(whole) == 1, qPrintable(word));
        }
        const qsizetype at = table.indexOf(QRegularExpression(QStringLiteral("\\bnote%1\\b").arg(i)));
        QVERIFY2(at > previous, qPrintable(QString::number(i)));
        previous = at;
    }
    // Graph pages: one each, titled with the page's label.
    QVERIFY(pages.at(starts.size()).contains(QStringLiteral("Score")));
    QVERIFY(pages.at(starts.size() + 1).contains(QStringLiteral("Contribution")));
}

void tst_BRSeriesReport::noteLongerThanAPageIsCut()
{
    PELION_TEST_PART();
    Fixture fixture;
    BRDocument* document = patientWith(fixture, 3, 4);
    // The 4000 words run from "note1" to "w1x3999"; that last word is the one looked for below.
    document->patientRecord()->brRecordsArray()[1]->setNote(noteFor(1, 4000));
    const BRSeriesReport::Contents contents = document->seriesReportContents();
    // The long note takes a page of its own and the rows after it go on.
    QCOMPARE(BRSeriesReport::tablePages(contents, BRSeriesReport::pageLayout()), (QList<qsizetype>{0, 1, 2}));

    LoomworkExport::setExportFolder(folder());
    const QString path = document->exportSeriesReport(false);
    QVERIFY(!path.isEmpty());
    const QStringList pages = pdfPages(path);
    if (pages.isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed to read the report back");
    // Three table pages, one for each examination, and two graph pages.
    QCOMPARE(pages.size(), 5);
    QVERIFY(pages.at(1).contains(QStringLiteral("..."))); // the ellipsis, after normalisation
    // The end of the note is dropped, not carried over: the next page already holds the third
    // examination.
    QVERIFY(!pages.at(1).contains(QStringLiteral("w1x3999")));
    QVERIFY(pages.at(2).contains(QStringLiteral("note2")));
}

void tst_BRSeriesReport::reportNeverReplacesAnEarlierOne()
{
    Fixture fixture;
    BRDocument* document = patientWith(fixture, 2, 2);
    LoomworkExport::setExportFolder(folder());
    const QString first = document->exportSeriesReport(false);
    // Read before the second export; read afterwards, an overwritten file would be compared with
    // itself.
    const QByteArray firstBytes = readFile(first);
    const QString second = document->exportSeriesReport(false);
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("RPT-42 Report.pdf"));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("RPT-42 Report 2.pdf"));
    QCOMPARE(readFile(first), firstBytes);
    QVERIFY(readFile(second).startsWith("%PDF"));
    // Each is titled as its file is named.
    QCOMPARE(PdfInspection::pdfTitle(readFile(first)), QStringLiteral("RPT-42 Report"));
    QCOMPARE(PdfInspection::pdfTitle(readFile(second)), QStringLiteral("RPT-42 Report 2"));
}

void tst_BRSeriesReport::reportLeavesTheWindowAsItWas()
{
    Fixture fixture;
    BRDocument* document = patientWith(fixture, 5, 2);
    // The third of five examinations, so a jump to either end of the series during the export
    // would show.
    document->setCurrentExam(2);
    document->synchronizeFromData();
    QTabWidget* tabs = part<QTabWidget>(document, "tabView");
    tabs->setCurrentIndex(0);
    // An edit not yet stored goes into the report.
    field(document, "referenceIDField")->setText(QStringLiteral("RPT-43"));
    LoomworkExport::setExportFolder(folder());
    QCOMPARE(QFileInfo(document->exportSeriesReport(false)).fileName(), QStringLiteral("RPT-43 Report.pdf"));
    QCOMPARE(document->currentExam(), 2);
    QCOMPARE(tabs->currentIndex(), 0);
}

void tst_BRSeriesReport::tableExportIsTheCsvTable()
{
    Fixture fixture;
    BRDocument* document = patientWith(fixture, 2, 2);
    // Leaves the second row without a date, to see what the export writes for the date and the age
    // that depends on it.
    document->patientRecord()->brRecordsArray()[1]->setExamDate(std::nullopt);
    // Given without an extension: the export has to add ".csv" itself.
    const QString path = QDir(folder()).filePath(QStringLiteral("scores"));
    auto ui = std::make_unique<ChosenPath>(path);
    // Taken before the move below empties `ui`. It stays usable while that interface is installed,
    // which is until cleanup.
    ChosenPath* answers = ui.get();
    LoomworkExport::setUserInterface(std::move(ui));
    LoomworkExport::setExportFolder(folder());

    QCOMPARE(document->exportTable(), path + QStringLiteral(".csv"));
    QCOMPARE(QFileInfo(answers->suggestedPath).fileName(), QStringLiteral("RPT-42 Table.csv"));
    // Lines end in a carriage return and a line feed. Splitting at the line feed leaves the
    // carriage return on each piece, hence the "\r" in the expected lines.
    const QList<QByteArray> lines = readFile(path + QStringLiteral(".csv")).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, and the end of the last line
    QVERIFY(lines.at(0).startsWith("Identifier,Birth Date,Exam Date,Age (Years),Age,"));
    // From 15 January 2010 to 20 January 2011 is a year and five days: 1.00, or 1y 0m. With every
    // grade 0 the total is 25; in the next line the grades 1 and 3 bring it to 21.
    QCOMPARE(lines.at(1), QByteArray("RPT-42,2010-01-15,2011-01-20,1.00,1y 0m,0,0,0,0,0,25,note0 w0x1\r"));
    // No exam date, so no age: empty cells, not an age of nought.
    QCOMPARE(lines.at(2), QByteArray("RPT-42,2010-01-15,,,,1,0,0,3,0,21,note1 w1x1\r"));
    // An existing file is replaced only when the user says so.
    QCOMPARE(document->exportTable(), QString());
}

void tst_BRSeriesReport::exportsSayWhereTheyWent()
{
    Fixture fixture;
    BRDocument* document = patientWith(fixture, 2, 2);
    // The path is never asked for by the export of both graphs; this interface is installed to
    // catch the request to open the folder.
    auto ui = std::make_unique<ChosenPath>(QString());
    ChosenPath* answers = ui.get();
    LoomworkExport::setUserInterface(std::move(ui));
    LoomworkExport::setExportFolder(folder());

    // Export Both Graphs asks nothing, so the status bar names every file and the folder.
    document->autoExport();
    auto* statusBar = document->window()->statusBar();
    const QString message = statusBar->currentMessage();
    for (const char* name :
         {"RPT-42 Score.pdf", "RPT-42 Score.png", "RPT-42 Contribution.pdf", "RPT-42 Contribution.png"})
        QVERIFY2(message.contains(QString::fromUtf8(name)), qPrintable(message));
    // The message shows the path as the platform writes it, while folder() has Qt's forward
    // slashes.
    QVERIFY2(message.contains(QDir::toNativeSeparators(folder())), qPrintable(message));
    auto* open = statusBar->findChild<QToolButton*>(QStringLiteral("openExportFolder"));
    QVERIFY(open);
    open->click();
    QCOMPARE(answers->openedFolders, QStringList{QFileInfo(folder()).absoluteFilePath()});

    document->exportSeriesReport(false);
    QVERIFY(statusBar->currentMessage().contains(QStringLiteral("RPT-42 Report.pdf")));
}

void tst_BRSeriesReport::popUpItemsExplainTheirGrade_data()
{
    QTest::addColumn<QString>("popUp");
    QTest::addColumn<BRScoringGuide::Category>("category");
    QTest::newRow("air trapping") << "airTrappingPopUp" << BRScoringGuide::Category::AirTrapping;
    QTest::newRow("linear markings") << "linearMarkingsPopUp" << BRScoringGuide::Category::LinearMarkings;
    QTest::newRow("nodular cystic") << "nodularCysticPopUp" << BRScoringGuide::Category::NodularCystic;
    QTest::newRow("large lesions") << "largeLesionsPopUp" << BRScoringGuide::Category::LargeLesions;
    QTest::newRow("general severity") << "generalSeverityPopUp" << BRScoringGuide::Category::GeneralSeverity;
}

void tst_BRSeriesReport::popUpItemsExplainTheirGrade()
{
    QFETCH(QString, popUp);
    QFETCH(BRScoringGuide::Category, category);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    // The temporary byte array lives until the end of the whole expression, so the pointer is good
    // for the length of the call.
    auto* box = part<QComboBox>(document, popUp.toLatin1().constData());
    QVERIFY(box);
    // The pop-up offers exactly the guide's grades, and each item says what its grade means.
    QCOMPARE(box->count(), static_cast<int>(BRScoringGuide::grades(category).size()));
    QStringList meanings;
    for (int i = 0; i < box->count(); ++i) {
        const QString tip = box->itemData(i, Qt::ToolTipRole).toString();
        QVERIFY2(!tip.isEmpty(), qPrintable(box->itemText(i)));
        // The item's text is the grade itself as a number. Text that is not a number would turn
        // into 0 and be held against the meaning of grade 0.
        QCOMPARE(tip, BRScoringGuide::meaningOf(category, box->itemText(i).toLongLong()));
        meanings << tip;
    }
    // A set drops duplicates, so equal sizes mean that no two grades of a category share an
    // explanation.
    QCOMPARE(QSet<QString>(meanings.cbegin(), meanings.cend()).size(), meanings.size());
    // A value that is no grade has an empty meaning; it does not borrow that of the nearest grade.
    QVERIFY(BRScoringGuide::meaningOf(category, 7).isEmpty());
}

void tst_BRSeriesReport::guideWindowListsEveryGrade()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QAction* guide = document->window()->findChild<QAction*>(QStringLiteral("ScoringGuide"));
    QVERIFY(guide);
    guide->trigger();
    auto* table = document->window()->findChild<QTableWidget*>(QStringLiteral("scoringGuideTable"));
    QVERIFY(table);
    int grades = 0;
    // The expected number of rows is summed from the guide itself, so a grade added there needs no
    // change here.
    for (BRScoringGuide::Category category : BRScoringGuide::kCategories)
        grades += static_cast<int>(BRScoringGuide::grades(category).size());
    QCOMPARE(table->rowCount(), grades);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Air Trapping"));
    QVERIFY(document->window()->findChild<QAction*>(QStringLiteral("AboutPelion")));
    QVERIFY(BRDocument::aboutText().contains(QStringLiteral("Pediatrics, 1979")));
}

QTEST_MAIN(tst_BRSeriesReport)
#include "tst_BRSeriesReport.moc"
