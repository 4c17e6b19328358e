// Typing dates into the document window: a text that does not read never changes the record, and
// saving, closing, quitting or moving elsewhere first asks; two-digit years; dates that read but look
// wrong are kept and marked.
#include "model/PatientRecordArchive.h"
#include "platform/core/DateFormatter.h"
#include "tests/support/DocumentTestSupport.h"

#include <QTemporaryDir>

using namespace DocumentTestSupport;

namespace {

// The expected wording goes through the formatter instead of a literal, so the check of the
// question's text does not depend on how a short date is written.
QString shortDate(const Date& date)
{
    return DateFormatter::createShortStyle()->stringFromDate(date);
}

// Each value is one action that must first deal with a rejected date; the switch in
// rejectedDateIsAskedAbout() carries it out and decides from the document's state or the call's
// result whether it went ahead.
enum class Leave
{
    Save,
    SaveAs,
    Close,
    Quit,
    NextExamination,
    AddExamination,
    GraphClick,
};

} // namespace

// Needed for Leave to be a QTest column and to be fetched with QFETCH; the macro has to stand at
// global scope, after the enum is complete.
Q_DECLARE_METATYPE(Leave)

class tst_BRDocumentDateEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rejectedDateIsAskedAbout_data();
    void rejectedDateIsAskedAbout();
    void birthDateTypingSurvivesAnotherExamination();
    void twoDigitYearsAndWarnings_data();
    void twoDigitYearsAndWarnings();
};

void tst_BRDocumentDateEntry::rejectedDateIsAskedAbout_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<bool>("goOn");

    const struct
    {
        const char* name;
        Leave leave;
    } ways[] = {{"save", Leave::Save},
                {"save as", Leave::SaveAs},
                {"close", Leave::Close},
                {"quit", Leave::Quit},
                {"next", Leave::NextExamination},
                {"add", Leave::AddExamination},
                {"graph click", Leave::GraphClick}};
    // Seven ways times two answers give 14 rows, and the birth date loop below adds four. February
    // has no 31st, so the typed text can never be read as a date.
    for (const auto& way : ways) {
        for (const bool goOn : {true, false}) {
            QTest::addRow("exam date, %s, %s", way.name, goOn ? "go on" : "go back")
                << "examDateField"
                << "2/31/2020" << way.leave << goOn;
        }
    }
    // The birth date is the patient's: only leaving the document asks about it.
    for (const Leave leave : {Leave::Save, Leave::Close}) {
        // "13/1/2019" is the stored birth date, 13 January 2019, written day first. Read month
        // first it has a month 13 and must be rejected; a reader that quietly swapped the two
        // would leave the record unchanged too, and only the rejectedDate check would notice.
        for (const bool goOn : {true, false}) {
            QTest::addRow("birth date, %s, %s", leave == Leave::Save ? "save" : "close",
                          goOn ? "go on" : "go back")
                << "birthDateField"
                << "13/1/2019" << leave << goOn;
        }
    }
}

void tst_BRDocumentDateEntry::rejectedDateIsAskedAbout()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(Leave, leave);
    QFETCH(bool, goOn);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    PatientRecord& patient = *document->patientRecord();
    const Date birth = localDate(2019, 1, 13);
    const Date exam = localDate(2020, 5, 5);
    // The dates are set on the record itself, behind the window's back, so synchronizeFromData()
    // has to follow before the fields are used. The new document already has one examination; the
    // added one gets index 1, and the current one is set back to 0.
    patient.setBirthDate(birth);
    patient.brRecordsArray().first()->setExamDate(exam);
    document->addExamination();
    patient.brRecordsArray().last()->setExamDate(localDate(2021, 6, 6));
    document->setCurrentExam(0);
    document->synchronizeFromData();
    const QString path = dir.filePath(QStringLiteral("patient.pelion"));
    // Saving first gives the document a file and clears its edited state. The rejected date is
    // then the only thing left to ask about, which the count of exactly one question relies on.
    QVERIFY(fixture.controller.saveDocumentToFile(document, path));
    QVERIFY(!document->isDocumentEdited());

    const bool birthField = fieldName == QLatin1String("birthDateField");
    QLineEdit* dateField = field(document, fieldName.toLatin1().constData());
    typeIntoField(dateField, typed);
    // Nothing changed: the stored dates, the age the graphs use, the edited marker.
    QCOMPARE(patient.birthDate(), std::optional(birth));
    QCOMPARE(patient.brRecordsArray().first()->examDate(), std::optional(exam));
    // From 13 January 2019 to 5 May 2020 there are 15 completed months, the sixteenth ending on 13
    // May; the age is in years, hence 15 / 12.
    QCOMPARE(document->ageForIndex(0), 15.0 / 12.0);
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(dateField->property("rejectedDate").toBool());
    QCOMPARE(dateField->text(), typed);

    fixture.answers = {goOn};
    // Closing or quitting may destroy the document; the QPointer then turns null, where the plain
    // pointer would dangle.
    QPointer<BRDocument> alive(document);
    bool done = false;
    switch (leave) {
    case Leave::Save:
        done = fixture.controller.saveDocument(document);
        break;
    case Leave::SaveAs:
        // The file dialog is cancelled: a "go on" ends there.
        fixture.controller.saveDocumentAs(document);
        // With the dialog cancelled, saving cannot show which answer was given. The mark does:
        // going on drops the rejected typing, going back keeps it.
        done = !dateField->property("rejectedDate").toBool();
        break;
    case Leave::Close:
        done = fixture.controller.closeDocument(document);
        break;
    case Leave::Quit:
        done = fixture.controller.quit();
        break;
    case Leave::NextExamination:
        // The command must report success for both answers, so whether it moved is read from the
        // index: 0 becomes 1 only after "go on".
        QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
        done = document->currentExam() == 1;
        break;
    case Leave::AddExamination:
        QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
        // lastExam() is an index: 1 with the two examinations set up above, 2 once a third is
        // added.
        done = document->lastExam() == 2;
        break;
    case Leave::GraphClick:
        // The second examination is at 28 completed months, so a click at 29 / 12 years is one
        // month from it and 14 from the first, at 15 / 12.
        document->setCurrentRecordFromClick(QPointF(29.0 / 12.0, 10.0));
        done = document->currentExam() == 1;
        break;
    }
    QCOMPARE(done, goOn);

    // One question, naming the field, the typed text and the date kept.
    QCOMPARE(fixture.questions.size(), 1);
    const QString question = fixture.questions.first();
    QVERIFY2(question.contains(typed), qPrintable(question));
    QVERIFY2(question.contains(birthField ? QStringLiteral("birth date") : QStringLiteral("exam date")),
             qPrintable(question));
    QVERIFY2(question.contains(shortDate(birthField ? birth : exam)), qPrintable(question));

    // The file never lost a date.
    const std::shared_ptr<PatientRecord> saved =
        PatientRecordArchive::unarchiveObjectWithData(readFile(path));
    QVERIFY(saved);
    QCOMPARE(saved->birthDate(), std::optional(birth));
    QCOMPARE(saved->brRecordsArray().first()->examDate(), std::optional(exam));
    QVERIFY(fixture.errors.isEmpty());

    // After "go on" the document is closed and its fields may be gone with it, so the test returns
    // before touching them.
    if (leave == Leave::Close || leave == Leave::Quit) {
        QCOMPARE(fixture.controller.documents().isEmpty(), goOn);
        if (goOn)
            return;
    }
    QVERIFY(alive);
    if (goOn) {
        QVERIFY(!dateField->property("rejectedDate").toBool());
    } else {
        // Back to editing: the typing is still there, marked, and has the focus.
        QCOMPARE(dateField->text(), typed);
        QVERIFY(dateField->property("rejectedDate").toBool());
        // focusWidget() is asked of the window because it names the field holding the focus inside
        // it even when the window is not the active one.
        QCOMPARE(document->window()->focusWidget(), dateField);
        QCOMPARE(document->currentExam(), 0);
        QCOMPARE(document->lastExam(), 1);
    }
}

// The birth date belongs to the patient, not to one examination, so moving on neither asks nor
// refreshes the field over the unfinished typing.
void tst_BRDocumentDateEntry::birthDateTypingSurvivesAnotherExamination()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(2019, 1, 13));
    document->addExamination();
    document->setCurrentExam(0);
    document->synchronizeFromData();
    QLineEdit* birthField = field(document, "birthDateField");
    // The stored date with a stray letter: a reader that stopped at the first odd character would
    // accept it and leave the record equal, so the mark is checked as well.
    typeIntoField(birthField, "1/13/2019x");

    QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
    QCOMPARE(document->currentExam(), 1);
    QVERIFY(fixture.questions.isEmpty());
    QCOMPARE(birthField->text(), QStringLiteral("1/13/2019x"));
    QVERIFY(birthField->property("rejectedDate").toBool());
    QCOMPARE(patient.birthDate(), std::optional(localDate(2019, 1, 13)));
}

void tst_BRDocumentDateEntry::twoDigitYearsAndWarnings_data()
{
    QTest::addColumn<QString>("birthText");
    QTest::addColumn<QString>("examText");
    QTest::addColumn<QDate>("birthDay");
    QTest::addColumn<QDate>("examDay");
    QTest::addColumn<bool>("birthWarned");
    QTest::addColumn<bool>("examWarned");

    const QDate today = QDate::currentDate();
    // In 2024, for example, this gives 28, which must be read as 1928 and not 2028; the exam's 29
    // becomes 1929. The zero padding below keeps two digits for years such as 05.
    const int yy = (today.year() + 4) % 100; // four years on: last century's
    const QString nextYear = QStringLiteral("3/15/%1").arg(today.year() + 1);
    QTest::newRow("two-digit years are past ones")
        << QStringLiteral("3/15/%1").arg(yy, 2, 10, QLatin1Char('0'))
        << QStringLiteral("6/1/%1").arg(yy + 1, 2, 10, QLatin1Char('0'))
        << QDate(today.year() + 4 - 100, 3, 15) << QDate(today.year() + 5 - 100, 6, 1) << false << false;
    // The exam is warned about too, since 2001 lies before this birth date.
    QTest::newRow("birth in the future")
        << nextYear << QStringLiteral("3/15/2001") << QDate(today.year() + 1, 3, 15) << QDate(2001, 3, 15)
        << true << true;
    QTest::newRow("exam in the future") << QStringLiteral("3/15/2001") << nextYear << QDate(2001, 3, 15)
                                        << QDate(today.year() + 1, 3, 15) << false << true;
    // This row and the next fix the boundary: one day before the birth warns, the birth day itself
    // does not.
    QTest::newRow("exam before birth") << QStringLiteral("3/15/2001") << QStringLiteral("3/14/2001")
                                       << QDate(2001, 3, 15) << QDate(2001, 3, 14) << false << true;
    QTest::newRow("exam on the birth day") << QStringLiteral("3/15/2001") << QStringLiteral("3/15/2001")
                                           << QDate(2001, 3, 15) << QDate(2001, 3, 15) << false << false;
}

void tst_BRDocumentDateEntry::twoDigitYearsAndWarnings()
{
    QFETCH(QString, birthText);
    QFETCH(QString, examText);
    QFETCH(QDate, birthDay);
    QFETCH(QDate, examDay);
    QFETCH(bool, birthWarned);
    QFETCH(bool, examWarned);

    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QLineEdit* birthField = field(document, "birthDateField");
    QLineEdit* examField = field(document, "examDateField");
    // The birth date goes in first, so that it is already stored when the exam date is compared
    // with it.
    typeIntoField(birthField, birthText);
    typeIntoField(examField, examText);

    // Stored, and shown with the year in full.
    const PatientRecord& patient = *document->patientRecord();
    QCOMPARE(patient.birthDate(),
             std::optional(localDate(birthDay.year(), birthDay.month(), birthDay.day())));
    const std::optional<Date> exam = patient.brRecordsArray().first()->examDate();
    QCOMPARE(exam, std::optional(localDate(examDay.year(), examDay.month(), examDay.day())));
    QVERIFY2(birthField->text().contains(QString::number(birthDay.year())), qPrintable(birthField->text()));
    QVERIFY2(examField->text().contains(QString::number(examDay.year())), qPrintable(examField->text()));

    // A warning is not a rejection: a colour and a tooltip of its own, the date kept.
    for (const auto& [dateField, warned] :
         {std::pair{birthField, birthWarned}, std::pair{examField, examWarned}}) {
        QCOMPARE(dateField->property("dateWarning").toBool(), warned);
        QVERIFY(!dateField->property("rejectedDate").toBool());
        QCOMPARE(dateField->toolTip().isEmpty(), !warned);
        // QPalette() is the application's default, so a differing base colour means the field was
        // tinted.
        QCOMPARE(dateField->palette().color(QPalette::Base) != QPalette().color(QPalette::Base), warned);
    }
    // In the rows where the exam date was warned about, the rejection must replace the warning:
    // the two marks never stand together.
    typeIntoField(examField, QStringLiteral("2/30/2001"));
    QVERIFY(examField->property("rejectedDate").toBool());
    QVERIFY(!examField->property("dateWarning").toBool());
    QVERIFY(fixture.errors.isEmpty());
}

// The document's window and line edits are widgets and need a QApplication, which a guiless main
// would not create.
QTEST_MAIN(tst_BRDocumentDateEntry)
#include "tst_BRDocumentDateEntry.moc"
