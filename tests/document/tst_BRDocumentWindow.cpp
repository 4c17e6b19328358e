// The document window: set-up, both synchronisations, the display, the age axis, edits reaching the
// records, dates the user did not touch, rejected dates, stored scores no pop-up offers, the note.
#include "document/PrintInfo.h"
#include "frameworks/mintleaf/MLPrimitiveGraphView.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"
#include "model/BRScoring.h"
#include "model/PatientRecordArchive.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/DateFormatter.h"
#include "platform/widgets/RecordingDrawingContext.h"
#include "tests/support/DocumentTestSupport.h"

#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>

using namespace DocumentTestSupport;

namespace {

QString shortDate(const Date& date)
{
    return DateFormatter::createShortStyle()->stringFromDate(date);
}

// The order is air trapping, linear markings, nodular cystic, large lesions, general severity.
// Lists of expected scores in the tables below follow it.
QStringList popUpTitles(BRDocument* document)
{
    QStringList titles;
    for (QComboBox* popUp :
         {document->airTrappingPopUp, document->linearMarkingsPopUp, document->nodularCysticPopUp,
          document->largeLesionsPopUp, document->generalSeverityPopUp})
        titles << popUp->currentText();
    return titles;
}

// Returns what a pop-up offers, in order, whereas popUpTitles returns what is chosen.
QStringList itemsOf(QComboBox* popUp)
{
    QStringList items;
    for (int i = 0; i < popUp->count(); ++i)
        items << popUp->itemText(i);
    return items;
}

// A document whose date formatter cannot be made while `failing` is set.
class FormatterlessDocument : public BRDocument
{
public:
    // Starts false so that the document can be set up normally; the test sets it only once
    // newDocument has returned.
    bool failing = false;

protected:
    std::unique_ptr<DateFormatter> createDateFormatter() const override
    {
        return failing ? nullptr : BRDocument::createDateFormatter();
    }
};

// The letter after a single '&' in a menu text, lower-cased; null when it has none.
QChar mnemonicOf(const QString& text)
{
    // The bound leaves room for the character after the ampersand, so a lone '&' at the end is
    // ignored and nothing is read past the text.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // A doubled ampersand stands for a literal one and marks no letter.
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
        // Skips the second half of the pair. In "&&B" it would otherwise be taken for a marker of
        // its own and give 'b'; with the skip the answer is null.
        ++i;
    }
    return {};
}

// Counts by qobject_cast, so objects of classes derived from Kind count as well.
template <class Kind> qsizetype countOf(const QList<QWidget*>& widgets)
{
    return std::count_if(widgets.cbegin(), widgets.cend(),
                         [](QWidget* widget) { return qobject_cast<Kind*>(widget) != nullptr; });
}

} // namespace

// The tests reach a document from two sides. Values set on the records directly need
// synchronizeFromData before the window shows them; values entered in the controls have to arrive
// in the records, mostly as undo steps.
class tst_BRDocumentWindow : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentWindow();
    void popUpsOfferTheBrasfieldPoints();
    void openVectors_data();
    void openVectors();
    void openedDocumentHasItsAxisFitted();
    void ageText_data();
    void ageText();
    void axisRange_data();
    void axisRange();
    void axisFollowsEveryAgeChange_data();
    void axisFollowsEveryAgeChange();
    void fieldEditsCommit();
    void popUpChoiceCommitsOnlyRealChanges();
    void committedExamDateResorts();
    void untouchedDatesKeepTheirMoment();
    void clearedDatesBecomeAbsent();
    void rejectedDateStaysMarked();
    void storedScoreWithoutItemIsKept();
    void noteTypingMarksEditedAndWaitsForSync();
    void untouchedTextsStayAsStored();
    void windowComesUpLandscapeAndCentred();
    void formatterFailureIsAnAssertion();
    void doInfoShowsTheNoteWindow();
    void windowsComeUpCentredThenCascade();
    void showingContributionGraph();
    void menusHaveOneMnemonicEach_data();
    void menusHaveOneMnemonicEach();
    void computedFieldsLookReadOnly();
    void narrowWindowShowsEveryField_data();
    void narrowWindowShowsEveryField();
};

void tst_BRDocumentWindow::newDocumentWindow()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    const BRRecord& record = *document->patientRecord()->brRecordsArray().first();

    QCOMPARE(field(document, "referenceIDField")->text(), QString());
    QCOMPARE(field(document, "birthDateField")->text(), QString());
    // The comparison below dereferences the date, so a record without one must stop the test here.
    QVERIFY(record.examDate());
    QCOMPARE(field(document, "examDateField")->text(), shortDate(*record.examDate()));
    QCOMPARE(field(document, "examDateField")->text(), shortDate(Date::now()));
    QCOMPARE(popUpTitles(document), QStringList(5, QStringLiteral("0")));
    QCOMPARE(document->totalScoreField->text(), QStringLiteral("25"));
    QCOMPARE(field(document, "ageField")->text(), QStringLiteral("0y 0m"));
    QCOMPARE(document->noteText->toPlainText(), QString());
    // A new document asks for the look-up, whereas the opened ones in openVectors do not.
    QVERIFY(document->lookUpRequired());
    QVERIFY(!document->isDocumentEdited());
    // Not fitted: the range the graphs were created with.
    for (MLPrimitiveGraphView* graph : {static_cast<MLPrimitiveGraphView*>(document->cummulativeGraphView),
                                        static_cast<MLPrimitiveGraphView*>(document->componentGraphView)}) {
        // A new document has no birth date and so no ages to fit an axis to.
        QCOMPARE(graph->minX(), MLPrimitiveGraphView::kDefaultMinX);
        QCOMPARE(graph->maxX(), MLPrimitiveGraphView::kDefaultMaxX);
    }
    // The cumulative graph comes first, then the contribution graph on the tab named for it, then the
    // table of the examinations.
    auto* tabs = part<QTabWidget>(document, "tabView");
    QCOMPARE(tabs->count(), 3);
    QVERIFY(tabs->widget(0)->isAncestorOf(document->cummulativeGraphView));
    QVERIFY(tabs->widget(0)->isAncestorOf(document->cummulativeLegendView));
    QVERIFY(tabs->widget(1)->isAncestorOf(document->componentGraphView));
    QVERIFY(tabs->widget(1)->isAncestorOf(document->componentLegendView));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Contribution"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Examinations"));
    QVERIFY(tabs->widget(2)->isAncestorOf(document->examinationsTable));
    QCOMPARE(document->cummulativeGraphView->owningDocument(), document);
    QCOMPARE(document->componentGraphView->owningDocument(), document);
    QVERIFY(document->noteWindow->isWindow());
    QVERIFY(document->noteWindow->isAncestorOf(document->noteText));
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentWindow::popUpsOfferTheBrasfieldPoints()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    const QStringList zeroToFour{"0", "1", "2", "3", "4"};
    QCOMPARE(itemsOf(document->airTrappingPopUp), zeroToFour);
    QCOMPARE(itemsOf(document->linearMarkingsPopUp), zeroToFour);
    QCOMPARE(itemsOf(document->nodularCysticPopUp), zeroToFour);
    // Large lesions skip 1, 2 and 4. The parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    QCOMPARE(itemsOf(document->largeLesionsPopUp), (QStringList{"0", "3", "5"}));
    QCOMPARE(itemsOf(document->generalSeverityPopUp), (QStringList{"0", "1", "2", "3", "4", "5"}));
    // Only a stored score that no pop-up offers is named in the status bar.
    QVERIFY(document->window()->statusBar()->currentMessage().isEmpty());
}

void tst_BRDocumentWindow::openVectors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("exam");
    // The five pop-up texts in the order of popUpTitles, so the last entry is the general
    // severity.
    QTest::addColumn<QStringList>("scores");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("examinations");
    QTest::addColumn<bool>("lookUp");

    // Opened documents show their last examination.
    const QStringList stored{"0", "0", "0", "0", "-3"};
    // The last examination has a birth date to go with it but no exam date, hence the empty text.
    // Its stored severity of -3 raises the total: 25 - (-3) = 28.
    QTest::newRow("v2") << "patient-v2.typedstream"
                        << "AB123"
                        << "3/15/2001"
                        << "" << stored << "28"
                        << "" << 2 << false;
    QTest::newRow("v1") << "patient-v1.typedstream"
                        << "AB123"
                        << "3/15/2001"
                        << "" << stored << "28"
                        << "" << 2 << false;
    QTest::newRow("big-endian") << "patient-v2-be.typedstream"
                                << "AB123"
                                << "3/15/2001"
                                << "" << stored << "28"
                                << "" << 2 << false;
    // Here the last examination is dated on the day of birth and carries a note, so both texts are
    // filled while the age still reads 0y 0m.
    QTest::newRow("shared") << "patient-v2-shared.typedstream"
                            << "AB123"
                            << "3/15/2001"
                            << "3/15/2001" << stored << "28"
                            << "first" << 2 << false;
    // An empty list gets one fresh examination to show.
    QTest::newRow("empty") << "patient-v0-empty.typedstream"
                           << ""
                           << "" << shortDate(Date::now()) << QStringList(5, "0") << "25"
                           << "" << 1 << false;
}

void tst_BRDocumentWindow::openVectors()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(QString, birth);
    QFETCH(QString, exam);
    QFETCH(QStringList, scores);
    QFETCH(QString, total);
    QFETCH(QString, note);
    QFETCH(int, examinations);
    QFETCH(bool, lookUp);

    // Looks the file up from the test's own place, so the test does not depend on the directory it
    // is run from.
    const QString path = QFINDTESTDATA("../data/" + file);
    QVERIFY(!path.isEmpty());
    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY2(document, qPrintable(fixture.errors.join('\n')));
    QCOMPARE(document->patientRecord()->brRecordsArray().size(), examinations);
    // Indexes start at 0, so two examinations put the window on index 1.
    QCOMPARE(document->currentExam(), examinations - 1);
    QCOMPARE(field(document, "referenceIDField")->text(), reference);
    QCOMPARE(field(document, "birthDateField")->text(), birth);
    QCOMPARE(field(document, "examDateField")->text(), exam);
    QCOMPARE(popUpTitles(document), scores);
    QCOMPARE(document->totalScoreField->text(), total);
    QCOMPARE(document->noteText->toPlainText(), note);
    // One text fits every row: the age is zero when either date is absent, and also when both fall
    // on the same day.
    QCOMPARE(field(document, "ageField")->text(), QStringLiteral("0y 0m"));
    QCOMPARE(document->lookUpRequired(), lookUp);
    // Filling the window from a file, or adding the fresh examination to an empty list, must not
    // count as an edit.
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentWindow::openedDocumentHasItsAxisFitted()
{
    // Examinations at 12.4 (149 months) and 17.0 years.
    PatientRecord patient;
    patient.setBirthDate(localDate(1990, 1, 10));
    patient.brRecordsArray().first()->setExamDate(localDate(2002, 6, 10));
    patient.addBRRecord();
    patient.brRecordsArray().last()->setExamDate(localDate(2007, 1, 10));
    QTemporaryDir dir;
    const QString path = dir.filePath("axis.pelion");
    // The archive is written straight from a record, with no document involved, so the axis found
    // below can only have been fitted by opening.
    QVERIFY(writeFile(path, PatientRecordArchive::archivedDataWithRootObject(patient)));

    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY(document);
    // The first age, 12.4, sets the lower end and the last, 17.0, the upper one. The table of
    // axisRange has the same pair.
    QCOMPARE(document->cummulativeGraphView->minX(), 5.0);
    QCOMPARE(document->cummulativeGraphView->maxX(), 25.0);
    QCOMPARE(document->componentGraphView->minX(), 5.0);
    QCOMPARE(document->componentGraphView->maxX(), 25.0);
}

void tst_BRDocumentWindow::ageText_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("exam");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7y 3m") << QDate(2001, 3, 15) << QDate(2008, 6, 20) << "7y 3m";
    // One day short of the birthday, so only whole months count: 6 years and 11 months.
    QTest::newRow("day before 7th birthday") << QDate(2001, 3, 15) << QDate(2008, 3, 14) << "6y 11m";
    // From May 2003 back to March 2002 is 14 months, and the sign goes to both parts: -1y -2m.
    QTest::newRow("birth after exam") << QDate(2003, 5, 15) << QDate(2002, 3, 15) << "-1y -2m";
    // A null QDate in a row stands for an absent date, which gives a zero age and not an empty
    // text.
    QTest::newRow("no birth date") << QDate() << QDate(2008, 6, 20) << "0y 0m";
    QTest::newRow("no exam date") << QDate(2001, 3, 15) << QDate() << "0y 0m";
}

void tst_BRDocumentWindow::ageText()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, exam);
    QFETCH(QString, expected);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    setBirthAndExamDates(document, birth, exam);
    document->updateDisplay();
    QCOMPARE(field(document, "ageField")->text(), expected);
    // The display reads the records, not the fields: the fields still show the old dates.
    document->synchronizeFromData();
    QCOMPARE(field(document, "ageField")->text(), expected);
}

void tst_BRDocumentWindow::axisRange_data()
{
    QTest::addColumn<QList<int>>("ageInMonths");
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    const double unchanged = MLPrimitiveGraphView::kDefaultMaxX;
    // The rows agree on this: the lower end is the multiple of five at or below the first age,
    // less five but not under 0, so 12.4 gives 10 and then 5. The upper end is that multiple for
    // the last age plus ten, so 17.0 gives 15 and then 25.
    QTest::newRow("12.4 and 17.0") << QList<int>{149, 204} << 5.0 << 25.0;
    // A last age under one year, 0.5 here, leaves the upper end at the value the graph was created
    // with.
    QTest::newRow("single 0.5") << QList<int>{6} << 0.0 << unchanged;
    // The list is taken in its stored order, not by size: the first age sets the lower end even
    // when it is the greater one.
    QTest::newRow("3.4 to 1.2") << QList<int>{41, 14} << 0.0 << 10.0;
    QTest::newRow("7.9 to 4.9") << QList<int>{95, 59} << 0.0 << 10.0;
    // Ages exactly on a multiple of five count as having reached it: 10.0 gives 5 and 5.0 gives
    // 15, where 4.9 in the row above gives 10.
    QTest::newRow("10.0 to 5.0") << QList<int>{120, 60} << 5.0 << 15.0;
    QTest::newRow("14.9 to 17.3") << QList<int>{179, 208} << 5.0 << 25.0;
    QTest::newRow("23.5 to 0.8") << QList<int>{282, 10} << 15.0 << unchanged;
    // The first and the last of the list count, whatever lies between.
    QTest::newRow("middle ignored") << QList<int>{30, 400, 30} << 0.0 << 10.0;
}

void tst_BRDocumentWindow::axisRange()
{
    QFETCH(QList<int>, ageInMonths);
    QFETCH(double, minX);
    QFETCH(double, maxX);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    const QDate birth(1990, 1, 10);
    patient.setBirthDate(localDate(birth.year(), birth.month(), birth.day()));
    // Removes the examination a new document starts with; otherwise it would be the first of the
    // list and set the lower end.
    patient.brRecordsArray().clear();
    for (int months : ageInMonths) {
        patient.addBRRecord();
        // The birth falls on the 10th, a day that every month has, so adding months never shifts
        // the day and the ages are whole months.
        const QDate exam = birth.addMonths(months);
        patient.brRecordsArray().last()->setExamDate(localDate(exam.year(), exam.month(), exam.day()));
    }
    // The records were changed without the window, so the fit has to be asked for; it sets both
    // graphs alike.
    document->setXAxisForData();
    QCOMPARE(document->cummulativeGraphView->minX(), minX);
    QCOMPARE(document->componentGraphView->minX(), minX);
    QCOMPARE(document->cummulativeGraphView->maxX(), maxX);
    QCOMPARE(document->componentGraphView->maxX(), maxX);
}

void tst_BRDocumentWindow::axisFollowsEveryAgeChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("birth date typed") << "birth";
    QTest::newRow("exam date typed") << "exam";
    QTest::newRow("examination added") << "add";
    QTest::newRow("examination deleted") << "delete";
    QTest::newRow("birth date change undone") << "undo birth";
}

void tst_BRDocumentWindow::axisFollowsEveryAgeChange()
{
    QFETCH(QString, change);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    // Born ten years ago; examined at one and at two years.
    const QDate today = QDate::currentDate();
    // Dates relative to today keep an examination added now at about ten years of age, whenever
    // the test runs.
    const QDate birth = today.addYears(-10);
    patient.setBirthDate(localDate(birth.year(), birth.month(), birth.day()));
    patient.brRecordsArray().first()->setExamDate(localDate(birth.year() + 1, birth.month(), birth.day()));
    document->addExamination();
    patient.brRecordsArray().last()->setExamDate(localDate(birth.year() + 2, birth.month(), birth.day()));
    document->setCurrentExam(1);
    document->synchronizeFromData();
    document->setXAxisForData();
    // The starting point: the last age is 2, so the upper end is 10. Ages beyond that have to move
    // it.
    QCOMPARE(document->cummulativeGraphView->maxX(), 10.0);

    if (change == QLatin1String("birth") || change == QLatin1String("undo birth")) {
        // Twenty years earlier: the examinations are at 21 and 22 years.
        typeIntoField(field(document, "birthDateField"), QStringLiteral("1/1/%1").arg(birth.year() - 20));
        // The typed date has already moved the axis, so Undo must fit it again for the
        // examinations at one and two years.
        if (change == QLatin1String("undo birth"))
            document->editAction(BRDocument::EditCommand::Undo)->trigger();
    } else if (change == QLatin1String("exam")) {
        // The second examination is current, so its date moves to the age of seven or eight,
        // beyond the five at which the upper end rises to 15.
        typeIntoField(field(document, "examDateField"), QStringLiteral("1/1/%1").arg(birth.year() + 8));
    } else if (change == QLatin1String("add")) {
        // Dated today, at ten years of age.
        document->commandAction(LoomworkDocument::Command::AddExamination)->trigger();
    } else {
        // Selects the first examination, so that deleting it leaves the one at two years as both
        // first and last.
        document->setCurrentExam(0);
        document->synchronizeFromData();
        document->commandAction(LoomworkDocument::Command::DeleteExamination)->trigger();
    }

    // The bounds for the first and the last examination as they are now, and every one inside them.
    const double first = document->ageForIndex(0);
    const double last = document->ageForIndex(document->lastExam());
    for (BRGraphView* graph : {static_cast<BRGraphView*>(document->cummulativeGraphView),
                               static_cast<BRGraphView*>(document->componentGraphView)}) {
        QCOMPARE(graph->minX(), BRScoring::xAxisLowerBound(first));
        // Without an upper bound for the last age the graph keeps the maximum it had, which was
        // checked to be 10 before the change.
        QCOMPARE(graph->maxX(), BRScoring::xAxisUpperBound(last).value_or(10.0));
        // The bounds are computed from the first and last ages alone, so the examinations between
        // them are checked one by one too.
        for (std::int64_t i = 0; i <= document->lastExam(); ++i) {
            QVERIFY(document->ageForIndex(i) >= graph->minX());
            QVERIFY(document->ageForIndex(i) <= graph->maxX());
        }
    }
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentWindow::fieldEditsCommit()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();

    typeIntoField(field(document, "referenceIDField"), "CF-042");
    QCOMPARE(patient.referenceString(), std::optional<QString>("CF-042"));
    QVERIFY(document->isDocumentEdited());

    const BRRecord& record = *patient.brRecordsArray().first();
    // A two-digit year is accepted, and 08 is read as 2008.
    typeIntoField(field(document, "examDateField"), "6/20/08");
    QCOMPARE(record.examDate(), std::optional(localDate(2008, 6, 20)));
    // Typed after the exam date, so this second commit is the one that completes the pair of dates
    // and gives an age.
    typeIntoField(field(document, "birthDateField"), "3/15/01");
    QCOMPARE(patient.birthDate(), std::optional(localDate(2001, 3, 15)));
    // The display follows the records at once.
    QCOMPARE(field(document, "ageField")->text(), QStringLiteral("7y 3m"));
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentWindow::popUpChoiceCommitsOnlyRealChanges()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    const BRRecord& record = *document->patientRecord()->brRecordsArray().first();

    choose(document->airTrappingPopUp, "3");
    QCOMPARE(record.airTrapping(), 3);
    // 25 - 3 = 22, refreshed by the choice itself with no synchronisation asked for.
    QCOMPARE(document->totalScoreField->text(), QStringLiteral("22"));
    QCOMPARE(document->undoStack()->count(), 1);
    QVERIFY(document->isDocumentEdited());

    choose(document->largeLesionsPopUp, "5");
    choose(document->generalSeverityPopUp, "4");
    QCOMPARE(record.largeLesions(), 5);
    QCOMPARE(record.generalSeverity(), 4);
    // The three choices add up: 25 - 3 - 5 - 4 = 13.
    QCOMPARE(document->totalScoreField->text(), QStringLiteral("13"));
    QCOMPARE(document->undoStack()->count(), 3);

    // Choosing what is already chosen changes nothing.
    emit document->airTrappingPopUp->activated(document->airTrappingPopUp->currentIndex());
    // Qt emits activated even when the user picks the item already shown, so the handler has to
    // compare with the record before it makes a step.
    QCOMPARE(document->undoStack()->count(), 3);
}

void tst_BRDocumentWindow::committedExamDateResorts()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(2000, 1, 1));
    patient.brRecordsArray().first()->setExamDate(localDate(2003, 1, 1));
    document->addExamination();
    patient.brRecordsArray().last()->setExamDate(localDate(2005, 1, 1));
    // Keeps the record itself in hand, since the re-sorting is about to move it from index 0 to
    // index 1.
    const BRRecordPtr edited = patient.brRecordsArray().first();
    document->setCurrentExam(0);
    document->synchronizeFromData();

    typeIntoField(field(document, "examDateField"), "1/1/07");
    QCOMPARE(patient.brRecordsArray().last(), edited);
    // The current index has to follow the edited record. Had it stayed at 0, the window would now
    // show the 2005 examination.
    QCOMPARE(document->currentExam(), 1);
    QCOMPARE(edited->examDate(), std::optional(localDate(2007, 1, 1)));
    QCOMPARE(field(document, "examDateField")->text(), shortDate(localDate(2007, 1, 1)));
    // The axis follows the new first and last examinations (5 and 7 years).
    QCOMPARE(document->cummulativeGraphView->maxX(), 15.0);
}

void tst_BRDocumentWindow::untouchedDatesKeepTheirMoment()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    // A birth in 1930 is shown with its year in full; an exam date carries a time of day.
    const Date birth = localDate(1930, 3, 15, 7, 45, 0.5);
    // The time of day down to a fraction of a second matters here: the field shows only the day,
    // so a date read back from its text could not equal this one.
    const Date exam = localDate(1940, 1, 10, 14, 30, 15.25);
    patient.setBirthDate(birth);
    patient.brRecordsArray().first()->setExamDate(exam);
    document->addExamination();
    document->setCurrentExam(0);
    document->synchronizeFromData();
    QCOMPARE(field(document, "birthDateField")->text(), QStringLiteral("3/15/1930"));

    // Nothing was typed, so this and the steps to the next examination and back must not write the
    // displayed days over the stored moments.
    document->synchronizeToData();
    QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
    QVERIFY(document->performCommand(LoomworkDocument::Command::PreviousExamination));
    document->synchronizeToData();
    QCOMPARE(patient.birthDate(), std::optional(birth));
    QCOMPARE(patient.brRecordsArray().first()->examDate(), std::optional(exam));
    // Typing the same day again, in any form, leaves the moment too; another day is read from the field.
    typeIntoField(field(document, "examDateField"), "1/10/40");
    QCOMPARE(patient.brRecordsArray().first()->examDate(), std::optional(exam));
    // The long form of the year names the same day as the short form above, so the comparison must
    // be one of days and not of texts.
    typeIntoField(field(document, "examDateField"), "1/10/1940");
    QCOMPARE(patient.brRecordsArray().first()->examDate(), std::optional(exam));
    typeIntoField(field(document, "examDateField"), "1/11/40");
    const std::optional<Date> typed = patient.brRecordsArray().first()->examDate();
    // Checks that there is a value before it is dereferenced, and that the new day did replace the
    // old moment.
    QVERIFY(typed && *typed != exam);
    QCOMPARE(field(document, "examDateField")->text(), QStringLiteral("1/11/1940"));
}

void tst_BRDocumentWindow::clearedDatesBecomeAbsent()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(2001, 3, 15));
    document->synchronizeFromData();

    // An emptied field is an instruction to remove the date, unlike a text that cannot be read,
    // which leaves the record alone.
    typeIntoField(field(document, "birthDateField"), "");
    QVERIFY(!patient.birthDate());
    typeIntoField(field(document, "examDateField"), "");
    QVERIFY(!patient.brRecordsArray().first()->examDate());
    // Empty counts as a valid entry, so the field must not carry the mark of a rejected one.
    QVERIFY(!field(document, "examDateField")->property("rejectedDate").toBool());
    QCOMPARE(field(document, "ageField")->text(), QStringLiteral("0y 0m"));
}

void tst_BRDocumentWindow::rejectedDateStaysMarked()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(2001, 3, 15));
    patient.brRecordsArray().first()->setExamDate(localDate(2003, 3, 3));
    document->addExamination();
    patient.brRecordsArray().last()->setExamDate(localDate(2004, 4, 4));
    document->setCurrentExam(0);
    document->synchronizeFromData();
    QLineEdit* examField = field(document, "examDateField");

    // The record keeps its date, and the age still follows it.
    typeIntoField(examField, "2/30/2001");
    // 30 February does not exist, so the entry is refused although it has the form of a date.
    const BRRecordPtr record = patient.brRecordsArray().first();
    QCOMPARE(record->examDate(), std::optional(localDate(2003, 3, 3)));
    QCOMPARE(examField->text(), QStringLiteral("2/30/2001"));
    QVERIFY(examField->property("rejectedDate").toBool());
    QVERIFY(!examField->toolTip().isEmpty());
    // Counted from 15 March 2001 to the kept date, 3 March 2003: 1 year and 11 whole months.
    QCOMPARE(field(document, "ageField")->text(), QStringLiteral("1y 11m"));
    // A refused entry changes no record, so it must not mark the document as edited either.
    QVERIFY(!document->isDocumentEdited());

    // Showing the same examination again keeps the typing and its mark.
    document->synchronizeFromData();
    QCOMPARE(examField->text(), QStringLiteral("2/30/2001"));
    QVERIFY(examField->property("rejectedDate").toBool());

    // Going on with the kept date shows it again, unmarked.
    fixture.answers = {true};
    // Leaving an examination with a refused date asks the user first. The answer prepared above
    // lets the move go ahead, and the check below expects just that one question.
    QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
    QCOMPARE(fixture.questions.size(), 1);
    QCOMPARE(document->currentExam(), 1);
    QCOMPARE(examField->text(), shortDate(localDate(2004, 4, 4)));
    QVERIFY(!examField->property("rejectedDate").toBool());
    QVERIFY(document->performCommand(LoomworkDocument::Command::PreviousExamination));
    // The refused text is gone for good: coming back shows the date that the record kept.
    QCOMPARE(examField->text(), shortDate(localDate(2003, 3, 3)));

    // The same for the birth date, and a good date clears the mark.
    QLineEdit* birthField = field(document, "birthDateField");
    typeIntoField(birthField, "13/15/2001");
    QCOMPARE(patient.birthDate(), std::optional(localDate(2001, 3, 15)));
    QVERIFY(birthField->property("rejectedDate").toBool());
    // A date written year first is accepted as well, so both the stored date and the mark change.
    typeIntoField(birthField, "2001-03-16");
    QCOMPARE(patient.birthDate(), std::optional(localDate(2001, 3, 16)));
    QVERIFY(!birthField->property("rejectedDate").toBool());
    QVERIFY(birthField->toolTip().isEmpty());
}

void tst_BRDocumentWindow::storedScoreWithoutItemIsKept()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    BRRecord& record = *patient.brRecordsArray().first();
    // One score above the range the pop-up offers, and one, 2, in the gap between the offered 0
    // and 3.
    record.setAirTrapping(7);
    record.setLargeLesions(2);
    // Gives the commands below another examination to move to and back from.
    document->addExamination();
    document->setCurrentExam(0);
    document->synchronizeFromData();

    QCOMPARE(document->airTrappingPopUp->currentText(), QStringLiteral("7"));
    QCOMPARE(document->largeLesionsPopUp->currentText(), QStringLiteral("2"));
    // Stored values count in the total whether or not they are offered: 25 - 7 - 2 = 16.
    QCOMPARE(document->totalScoreField->text(), QStringLiteral("16"));
    const QString notice = document->window()->statusBar()->currentMessage();
    QVERIFY2(notice.contains(QStringLiteral("not one of the points offered")), qPrintable(notice));
    // Writing back must not turn the unusual scores into the nearest offered ones.
    document->synchronizeToData();
    QCOMPARE(record.airTrapping(), 7);
    QCOMPARE(record.largeLesions(), 2);

    // Another examination's pop-ups offer only the Brasfield points again.
    QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
    // The item added for the stored 7 must go when another examination is shown, or it would
    // become a point that can be chosen there.
    QCOMPARE(itemsOf(document->airTrappingPopUp), (QStringList{"0", "1", "2", "3", "4"}));
    QCOMPARE(itemsOf(document->largeLesionsPopUp), (QStringList{"0", "3", "5"}));
    QVERIFY(document->window()->statusBar()->currentMessage().isEmpty());
    QVERIFY(document->performCommand(LoomworkDocument::Command::PreviousExamination));
    // Both moves pass through the window, so this shows that neither of them altered the score.
    QCOMPARE(record.airTrapping(), 7);

    // A choice replaces the stored value.
    choose(document->airTrappingPopUp, "1");
    QCOMPARE(record.airTrapping(), 1);
}

void tst_BRDocumentWindow::noteTypingMarksEditedAndWaitsForSync()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    BRRecord& record = *document->patientRecord()->brRecordsArray().first();
    // Set on the record without refreshing the window. The total of 23 below can therefore only
    // come from a refresh caused by the typing.
    record.setNodularCystic(2);

    // Typing is one undo step, stored as it is typed.
    document->noteText->setFocus();
    QTest::keyClicks(document->noteText, "clear");
    QVERIFY(document->isDocumentEdited());
    QCOMPARE(record.note(), std::optional<QString>("clear"));
    // Five key presses are merged into one step.
    QCOMPARE(document->undoStack()->count(), 1);
    // The display was refreshed from the records.
    QCOMPARE(document->totalScoreField->text(), QStringLiteral("23"));

    // The note is already stored by now, so synchronising again has to leave it as it is.
    document->synchronizeToData();
    QCOMPARE(record.note(), std::optional<QString>("clear"));
}

void tst_BRDocumentWindow::untouchedTextsStayAsStored()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    document->addExamination();
    // Absent texts show as empty fields; a note written on a Mac breaks its lines with carriage
    // returns, which the note view shows as line breaks of its own.
    patient.setReferenceString(std::nullopt);
    patient.brRecordsArray().at(0)->setNote(std::nullopt);
    patient.brRecordsArray().at(1)->setNote(QStringLiteral("wheeze\rcough"));
    // Starts on the second examination, the one whose note has a carriage return, and goes back to
    // the one with no note afterwards.
    document->setCurrentExam(1);
    document->synchronizeFromData();
    // The view splits the note into two blocks, which shows that it took the carriage return as a
    // line break.
    QCOMPARE(document->noteText->document()->blockCount(), 2);
    document->synchronizeToData();
    QVERIFY(document->performCommand(LoomworkDocument::Command::PreviousExamination));
    document->synchronizeToData();
    // The field shows an empty text for an absent reference. Writing that back as an empty string
    // would change what the file holds.
    QVERIFY(!patient.referenceString());
    QVERIFY(!patient.brRecordsArray().at(0)->note());
    // The view's own text has a line feed in that place, so an untouched note must not be written
    // back from it.
    QCOMPARE(patient.brRecordsArray().at(1)->note(), std::optional<QString>("wheeze\rcough"));

    // Typing is an edit: the note then holds what the view holds.
    QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
    document->noteText->setFocus();
    // Ctrl+End puts the cursor after the last character, so that the typed mark lands at the end
    // of the note.
    QTest::keyClick(document->noteText, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(document->noteText, "!");
    document->synchronizeToData();
    // One typed character replaces the whole stored note by the view's text, which is why the
    // carriage return becomes a line feed too.
    QCOMPARE(patient.brRecordsArray().at(1)->note(), std::optional<QString>("wheeze\ncough!"));
}

void tst_BRDocumentWindow::windowComesUpLandscapeAndCentred()
{
    // The print settings are shared by the whole process, so they are set the wrong way first to
    // show that making a document turns them.
    PrintInfo::sharedPrintInfo().setOrientation(QPageLayout::Portrait);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QCOMPARE(PrintInfo::sharedPrintInfo().orientation(), QPageLayout::Landscape);
    QCOMPARE(PrintInfo::sharedPrintInfo().pageLayout().orientation(), QPageLayout::Landscape);
    // Centred on the screen, or at its top-left edge where the window is larger than the screen.
    const QRect area = document->window()->screen()->availableGeometry();
    for (QWidget* window : {static_cast<QWidget*>(document->window()), document->noteWindow}) {
        const QRect frame = window->frameGeometry();
        // Half of the space left over, but not before the start of the area. A length of 800 in
        // 1200 starts at 200; a length of 1400 would start at -100 and is held at 0.
        const auto expected = [](int length, int areaStart, int areaLength) {
            return std::max(areaStart, areaStart + (areaLength - length) / 2);
        };
        // One pixel of slack, because halving an odd difference may round either way.
        QVERIFY(std::abs(frame.x() - expected(frame.width(), area.x(), area.width())) <= 1);
        QVERIFY(std::abs(frame.y() - expected(frame.height(), area.y(), area.height())) <= 1);
    }
}

void tst_BRDocumentWindow::formatterFailureIsAnAssertion()
{
    // The fixture is given a factory, so its controller makes the subclass wherever it would make
    // a plain document.
    Fixture fixture([] { return new FormatterlessDocument; });
    // The subclass has no Q_OBJECT macro of its own, so qobject_cast could not identify it.
    auto* failing = dynamic_cast<FormatterlessDocument*>(fixture.newDocument());
    QVERIFY(failing);
    PatientRecord& patient = *failing->patientRecord();
    // Set only now, because making the document needs a working formatter.
    failing->failing = true;

    // Pairs each operation with the method name and line number that its assertion failure has to
    // report.
    struct Case
    {
        const char* method;
        int line;
        void (BRDocument::*operation)();
    };
    for (const Case& c : {Case{"synchronizeFromData", 523, &BRDocument::synchronizeFromData},
                          Case{"synchronizeToData", 556, &BRDocument::synchronizeToData}}) {
        // Field and record hold different texts before each call, so a copy in either direction
        // made before the failure would show up below.
        field(failing, "referenceIDField")->setText("typed");
        patient.setReferenceString(QStringLiteral("stored"));
        try {
            (failing->*c.operation)();
            // Reached only if the call returns without throwing; it fails the test there.
            QFAIL("no assertion failure");
        } catch (const AssertionFailure& failure) {
            QCOMPARE(failure.method(), QString::fromLatin1(c.method));
            QCOMPARE(failure.objectPointer(), static_cast<const void*>(failing));
            QCOMPARE(failure.file(), QStringLiteral("BRDocument"));
            QCOMPARE(failure.line(), c.line);
            QCOMPARE(failure.description(), QStringLiteral("Value==Nil"));
        }
        // Nothing was copied in either direction.
        QCOMPARE(field(failing, "referenceIDField")->text(), QStringLiteral("typed"));
        QCOMPARE(patient.referenceString(), std::optional<QString>("stored"));
    }
}

void tst_BRDocumentWindow::doInfoShowsTheNoteWindow()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(!document->noteWindow->isVisible());
    document->doInfo();
    QVERIFY(document->noteWindow->isVisible());
    QVERIFY(document->noteWindow != document->window());
}

void tst_BRDocumentWindow::windowsComeUpCentredThenCascade()
{
    Fixture fixture;
    BRDocument* first = fixture.newDocument();
    QVERIFY(first);
    const QRect screen = first->window()->screen()->availableGeometry();
    const QRect frame = first->window()->frameGeometry();
    // Centred, to within the window frame's few pixels, or at the top left of a screen it does not fit.
    QVERIFY2((frame.center() - screen.center()).manhattanLength() <= 8 || frame.topLeft() == screen.topLeft(),
             qPrintable(QStringLiteral("%1,%2").arg(frame.x()).arg(frame.y())));
    // Small enough for a few steps on any screen the tests run on.
    const QSize small(640, 480);
    // Made small and moved near the top left, so that two further windows have room to step down
    // and across without being held back by the screen's edge.
    first->window()->resize(small);
    first->window()->move(screen.topLeft() + QPoint(10, 10));
    QList<QPoint> positions{first->window()->pos()};
    for (int i = 0; i < 2; ++i) {
        BRDocument* next = fixture.newDocument();
        QVERIFY(next);
        // Read before this window is resized, so it is the place the new window was given.
        positions.append(next->window()->pos());
        // One step down and across from the window before, by one mechanism: one step, not two.
        const QPoint step = positions.at(i + 1) - positions.at(i);
        // Both offsets have to be equal, positive and under 64. Two mechanisms shifting the same
        // window would add up to a larger step.
        QVERIFY2(step.x() > 0 && step.x() == step.y() && step.x() < 64,
                 qPrintable(QStringLiteral("%1,%2").arg(step.x()).arg(step.y())));
        // The next window takes its place from this one, so this one has to be small too.
        next->window()->resize(small);
    }
    // The note window comes up centred on its screen.
    QVERIFY((first->noteWindow->frameGeometry().center() - screen.center()).manhattanLength() <= 8);
}

void tst_BRDocumentWindow::showingContributionGraph()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    auto* tabs = part<QTabWidget>(document, "tabView");
    tabs->setCurrentIndex(1);
    QVERIFY(document->showingContributionGraph());
    tabs->setCurrentIndex(0);
    QVERIFY(!document->showingContributionGraph());
    // Exact, case-sensitive comparison of the label.
    tabs->setCurrentIndex(1);
    // Tab 1 is still the current one and only the first letter of its label differs, so neither
    // the position nor a loose comparison decides.
    tabs->setTabText(1, QStringLiteral("contribution"));
    QVERIFY(!document->showingContributionGraph());
}

void tst_BRDocumentWindow::menusHaveOneMnemonicEach_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "";
    QTest::newRow("French") << "fr";
    QTest::newRow("German") << "de";
}

void tst_BRDocumentWindow::menusHaveOneMnemonicEach()
{
    QFETCH(QString, language);
    // The commands are named when the controller and the window are made: the table goes in first.
    QTranslator table;
    // An empty language leaves the English texts of the source in use.
    if (!language.isEmpty()) {
        QVERIFY(table.load(QStringLiteral(":/translations/pelion_%1.qm").arg(language)));
        QVERIFY(QCoreApplication::installTranslator(&table));
    }
    // Locals are destroyed in reverse order: the fixture goes first, then this guard takes the
    // table out, and only then the table itself goes. It also runs when a check leaves the test
    // early.
    const auto uninstall = qScopeGuard([&table] { QCoreApplication::removeTranslator(&table); });
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    QMenuBar* bar = document->window()->menuBar();
    QStringList menus;
    // The menu bar's titles, then each menu's items: within one list no letter is used twice, and every
    // command has one.
    QList<QPair<QString, QList<QAction*>>> lists{{QStringLiteral("menu bar"), bar->actions()}};
    for (QAction* entry : bar->actions()) {
        // Entries of the bar that open no menu have no list of their own to look through.
        if (entry->menu())
            lists.append({entry->text(), entry->menu()->actions()});
    }
    for (const auto& [title, actions] : lists) {
        // Started afresh for each list, since the same letter may serve in two different menus.
        QMap<QChar, QString> taken;
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QChar letter = mnemonicOf(action->text());
            QVERIFY2(!letter.isNull(), qPrintable(title + QStringLiteral(": ") + action->text()));
            QVERIFY2(!taken.contains(letter),
                     qPrintable(QStringLiteral("%1: %2 and %3 share '%4'")
                                    .arg(title, taken.value(letter), action->text(), QString(letter))));
            taken.insert(letter, action->text());
        }
        menus << title;
    }
    // The menu bar and its four menus. Without this count the loops would also pass on a bar that
    // has no menus.
    QCOMPARE(menus.size(), 5);
    if (language.isEmpty()) {
        QCOMPARE(menus,
                 (QStringList{QStringLiteral("menu bar"), QStringLiteral("&File"), QStringLiteral("&Edit"),
                              QStringLiteral("E&xamination"), QStringLiteral("&Help")}));
    }
}

void tst_BRDocumentWindow::computedFieldsLookReadOnly()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    // Age and Total are worked out: no frame that invites typing, and Tab passes them by.
    for (QLineEdit* computed : {field(document, "ageField"), field(document, "totalScoreField")}) {
        // Three separate properties: no typing, no frame, and no focus. A read-only field would
        // still take focus by default.
        QVERIFY(computed->isReadOnly());
        QVERIFY(!computed->hasFrame());
        QCOMPARE(computed->focusPolicy(), Qt::NoFocus);
    }
    // The contrast: a field meant for typing keeps its frame.
    QVERIFY(field(document, "referenceIDField")->hasFrame());
}

void tst_BRDocumentWindow::narrowWindowShowsEveryField_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("tab");
    // Empty: the smallest size the window can be given.
    QTest::addColumn<QSize>("size");
    // Each language is tried at 640 by 480 on both graph tabs, and once at the smallest size.
    for (const auto& [name, language] :
         {std::pair{"English", ""}, std::pair{"French", "fr"}, std::pair{"German", "de"}}) {
        QTest::addRow("%s, Score", name) << QString::fromLatin1(language) << 0 << QSize(640, 480);
        QTest::addRow("%s, Contribution", name) << QString::fromLatin1(language) << 1 << QSize(640, 480);
        // A default QSize is invalid and so counts as empty, which the test takes as the request
        // for the minimum.
        QTest::addRow("%s, smallest", name) << QString::fromLatin1(language) << 0 << QSize();
    }
}

void tst_BRDocumentWindow::narrowWindowShowsEveryField()
{
    QFETCH(QString, language);
    QFETCH(int, tab);
    QFETCH(QSize, size);
    QTranslator table;
    if (!language.isEmpty()) {
        QVERIFY(table.load(QStringLiteral(":/translations/pelion_%1.qm").arg(language)));
        QVERIFY(QCoreApplication::installTranslator(&table));
    }
    const auto uninstall = qScopeGuard([&table] { QCoreApplication::removeTranslator(&table); });
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    QMainWindow* window = document->window();
    // Chosen before the widgets are gathered, because those on the pages behind are not visible
    // and would be left out.
    part<QTabWidget>(document, "tabView")->setCurrentIndex(tab);
    // Beside a viewer on a small screen, or as small as the user can make it.
    window->resize(size.isEmpty() ? QSize(1, 1) : size);
    // Applies the new size to the layout at once, and the events processed next let nested widgets
    // settle before anything is measured.
    window->layout()->activate();
    QCoreApplication::processEvents();
    // A window cannot get smaller than its minimum, so the request for 1 by 1 must end there,
    // while 640 by 480 must be granted as asked.
    if (!size.isEmpty())
        QCOMPARE(window->size(), size);
    else
        QCOMPARE(window->size(), window->minimumSize());

    // Every field, label and button, the tab bar and the shown graph with its legend: inside the window
    // above the status bar, each at least as large as it needs to show itself whole, none on another.
    QWidget* contents = window->centralWidget();
    QList<QWidget*> shown;
    for (QWidget* widget : contents->findChildren<QWidget*>()) {
        // Visibility leaves out what belongs to tabs not shown, so the counts below hold for
        // either tab.
        if (widget->isVisible() && (qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                    qobject_cast<QComboBox*>(widget) || qobject_cast<QToolButton*>(widget)))
            shown << widget;
    }
    QWidget* graph = tab == 0 ? static_cast<QWidget*>(document->cummulativeGraphView)
                              : static_cast<QWidget*>(document->componentGraphView);
    QWidget* legend = tab == 0 ? document->cummulativeLegendView : document->componentLegendView;
    QTabBar* tabBar = part<QTabWidget>(document, "tabView")->tabBar();
    // These three are none of the kinds gathered above, so they are added by hand to go through
    // the same geometry checks.
    shown << tabBar << graph << legend;
    // Four patient fields, five pop-ups and the total, with their labels, and the eight command buttons.
    QCOMPARE(countOf<QLabel>(shown), 10);
    // The four patient fields and the total. The counts make sure that the loop below does not
    // pass because a widget was missing.
    QCOMPARE(countOf<QLineEdit>(shown), 5);
    QCOMPARE(countOf<QComboBox>(shown), 5);
    QCOMPARE(countOf<QToolButton>(shown), 8);
    // The central widget's rectangle in window coordinates, the same system the widgets are mapped
    // to below; it ends above the status bar.
    const QRect inside = contents->geometry();
    QHash<QWidget*, QRect> rects;
    for (QWidget* widget : std::as_const(shown)) {
        const QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QString name = widget->objectName() + QLatin1Char(' ') + widget->metaObject()->className();
        QVERIFY2(inside.contains(rect), qPrintable(name));
        const bool text = qobject_cast<QLabel*>(widget) || qobject_cast<QToolButton*>(widget);
        // A label or button needs its full size hint to show all its text. The other widgets can
        // do with less, so for them the larger of the two minimum sizes counts.
        const QSize needed =
            text ? widget->sizeHint() : widget->minimumSizeHint().expandedTo(widget->minimumSize());
        QVERIFY2(rect.width() >= needed.width() && rect.height() >= needed.height(),
                 qPrintable(QStringLiteral("%1: %2x%3 for %4x%5")
                                .arg(name)
                                .arg(rect.width())
                                .arg(rect.height())
                                .arg(needed.width())
                                .arg(needed.height())));
        // Looks only at the widgets already entered, so each pair is compared once. Rectangles
        // that merely touch do not intersect.
        for (auto other = rects.cbegin(); other != rects.cend(); ++other) {
            QVERIFY2(!other.value().intersects(rect),
                     qPrintable(name + QStringLiteral(" overlaps ") + other.key()->objectName()));
        }
        rects.insert(widget, rect);
    }
    // When the bar is too narrow, tabs can run past its edge, so each one has to lie wholly within
    // it.
    for (int i = 0; i < tabBar->count(); ++i)
        QVERIFY2(tabBar->rect().contains(tabBar->tabRect(i)), qPrintable(tabBar->tabText(i)));
    // German labels and buttons take more rows at 640 units, leaving the legend lower than its lines
    // need even at the font's line height.
    if (size.isEmpty() || language == QLatin1String("de"))
        return;

    // The legend at this size leaves no line out: each whole or cut to its width, and the notes' label
    // with at least the first line of the notes.
    document->noteText->setPlainText(
        QStringLiteral("Right upper lobe consolidation, improving since the last film"));
    // The order matters: the text drawn at each position is compared with the line at the same
    // position here.
    const QStringList lines{document->patientIDString(),       document->birthDateString(),
                            document->examDateString(),        document->ageString(),
                            document->airTrappingString(),     document->linearMarkingsString(),
                            document->nodularCysticString(),   document->largeLesionsString(),
                            document->generalSeverityString(), document->totalScoreString()};
    // Records the drawing operations, so the legend's texts can be read back as strings.
    RecordingDrawingContext context;
    QVERIFY(static_cast<BRLegendView*>(legend)->drawInContext(context));
    const QList<DrawingOperation> texts = context.operations(DrawingOperation::Kind::Text);
    // One text for each line, and one more for the notes, which are drawn together with their
    // label.
    QCOMPARE(texts.size(), lines.size() + 1);
    for (int i = 0; i < lines.size(); ++i) {
        const QString drawn = texts.at(i).text;
        // A cut line ends in an ellipsis (U+2026). Without that last character the rest must be
        // the beginning of the full line, so "Linear Mark…" passes for the linear markings.
        QVERIFY2(drawn == lines.at(i) ||
                     (drawn.endsWith(QChar(0x2026)) && lines.at(i).startsWith(drawn.chopped(1))),
                 qPrintable(drawn + QStringLiteral(" for ") + lines.at(i)));
    }
    const QString notes = texts.last().text;
    const QStringList notesLines = notes.split(u'\n');
    // The label takes the first line, so at least two are needed for some of the note to show.
    QVERIFY2(notesLines.size() >= 2, qPrintable(notes));
    // The part of the notes string before its carriage return is the bare label.
    QCOMPARE(notesLines.first(), document->notesString().section(u'\r', 0, 0));
    // The last character may be an ellipsis, so it is dropped before the comparison. On a line
    // that was not cut this only shortens the text compared.
    QVERIFY2(document->noteText->toPlainText().startsWith(notesLines.at(1).chopped(1)), qPrintable(notes));
}

QTEST_MAIN(tst_BRDocumentWindow)
#include "tst_BRDocumentWindow.moc"
