// The document's series of examinations: ages, scores, adding, deleting and selecting by identity.
// Runs in more than one time zone; dates are calendar days in the zone of the run.
#include "model/BRScoring.h"
#include "model/PatientRecordArchive.h"
#include "tests/support/DocumentTestSupport.h"
#include "tests/support/ZoneScope.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <optional>

using namespace DocumentTestSupport;

// Two rules give the expected numbers: an age is the count of full months divided by 12, and a
// score is 25 minus the sum of the five categories. The document hands both out by index into the
// patient's list.
class tst_BRDocumentSeries : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentPatient();
    void ageForIndex_data();
    void ageForIndex();
    void agesFollowEveryChangeOfTheDates_data();
    void agesFollowEveryChangeOfTheDates();
    void agesFollowAChangeOfZone_data();
    void agesFollowAChangeOfZone();
    void scoreForIndex_data();
    void scoreForIndex();
    void addExamination();
    void deleteCurrentExamination_data();
    void deleteCurrentExamination();
    void deletingTheOnlyExaminationLeavesAFreshOne();
    void setCurrentRecordFromRecordUsesIdentity();
    void indexOutsideTheListIsRefused();
};

void tst_BRDocumentSeries::newDocumentPatient()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    QVERIFY(document->patientRecord());
    QCOMPARE(document->patientRecord()->brRecordsArray().size(), 1);
    QVERIFY(!document->patientRecord()->birthDate());
    QCOMPARE(document->lastExam(), 0);
    QCOMPARE(document->scoreForIndex(0), 25);
    // Without a birth date the age reads as 0.0, the same as for a newborn; hasAgeForIndex is what
    // tells the two apart.
    QCOMPARE(document->ageForIndex(0), 0.0);
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentSeries::ageForIndex_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("exam");
    QTest::addColumn<double>("expected");
    // The division by 12.0 yields a double, which the column's type requires; two integers would
    // give 2.
    QTest::newRow("26 months") << QDate(2001, 1, 15) << QDate(2003, 3, 15) << 26 / 12.0;
    // The 26th month is complete on the 15th, so on the 14th 25 count.
    QTest::newRow("a day short of 26 months") << QDate(2001, 1, 15) << QDate(2003, 3, 14) << 25 / 12.0;
    // ageForIndex goes below zero for an examination before birth and does not stop at 0.
    QTest::newRow("one month before birth") << QDate(2001, 3, 15) << QDate(2001, 2, 15) << -1 / 12.0;
    QTest::newRow("under a month") << QDate(2001, 3, 15) << QDate(2001, 4, 14) << 0.0;
    // February has no 31st, so its last day completes the month. The zone test further down relies
    // on the same rule.
    QTest::newRow("Jan 31 to Feb 28") << QDate(2001, 1, 31) << QDate(2001, 2, 28) << 1 / 12.0;
    // An invalid QDate stands for a missing date in these rows.
    QTest::newRow("no exam date") << QDate(2001, 3, 15) << QDate() << 0.0;
    QTest::newRow("no birth date") << QDate() << QDate(2003, 3, 15) << 0.0;
}

void tst_BRDocumentSeries::ageForIndex()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, exam);
    QFETCH(double, expected);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    setBirthAndExamDates(document, birth, exam);
    QCOMPARE(document->ageForIndex(0), expected);
}

void tst_BRDocumentSeries::agesFollowEveryChangeOfTheDates_data()
{
    // Changes made straight on the records, past the document's own steps: the ages it keeps between
    // drawing passes must follow them all the same.
    QTest::addColumn<int>("change");
    QTest::newRow("exam date moved") << 0;
    QTest::newRow("exam date taken away") << 1;
    QTest::newRow("birth date moved") << 2;
    QTest::newRow("birth date taken away") << 3;
    QTest::newRow("examinations put in another order") << 4;
    QTest::newRow("examination inserted in front") << 5;
    QTest::newRow("another patient") << 6;
    QTest::newRow("birth date typed") << 7;
    QTest::newRow("birth date typed, then undone") << 8;
}

void tst_BRDocumentSeries::agesFollowEveryChangeOfTheDates()
{
    QFETCH(int, change);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->addExamination();
    document->addExamination();
    // This share keeps the first patient, and with it the list that records refers to, alive when
    // change 6 gives the document another patient.
    auto patient = document->patientRecord();
    patient->setBirthDate(localDate(2001, 3, 15));
    QList<BRRecordPtr>& records = patient->brRecordsArray();
    // With the birth on 15 March 2001 these days give 9 months, 38 months and an examination
    // before birth, so both answers of hasAgeForIndex occur.
    const QDate days[] = {QDate(2002, 1, 10), QDate(2004, 6, 1), QDate(2001, 2, 1)};
    for (int i = 0; i < 3; ++i)
        records[i]->setExamDate(localDate(days[i].year(), days[i].month(), days[i].day()));
    // Compares the document's answers with those computed directly from the dates. It fetches the
    // patient anew on each call, because change 6 replaces the object.
    auto expectFresh = [&](const char* when) {
        const PatientRecord& now = *document->patientRecord();
        for (qsizetype i = 0; i < now.brRecordsArray().size(); ++i) {
            const std::optional<Date>& exam = now.brRecordsArray().at(i)->examDate();
            const QByteArray where = QByteArray(when) + " #" + QByteArray::number(i);
            // First, as a drawing pass reads it: the one read must see the change by itself.
            const std::optional<double> plotted = document->plottedAgeForIndex(i);
            QVERIFY2(plotted.has_value() == BRScoring::hasAge(now.birthDate(), exam), where);
            // The plotted age is empty where there is no age to draw, while ageForIndex returns a
            // number even then; so this compares the value just when there is one.
            QVERIFY2(!plotted || *plotted == BRScoring::ageInYears(now.birthDate(), exam), where);
            QVERIFY2(document->ageForIndex(i) == BRScoring::ageInYears(now.birthDate(), exam), where);
            QVERIFY2(document->hasAgeForIndex(i) == BRScoring::hasAge(now.birthDate(), exam), where);
        }
    };
    // Besides checking the start, this makes the document work out its ages once. Without it,
    // there would be no earlier ages for the changes below to make stale.
    expectFresh("before");
    QVERIFY(document->hasAgeForIndex(1));
    QVERIFY(!document->hasAgeForIndex(2)); // before birth

    switch (change) {
    case 0:
        records[1]->setExamDate(localDate(2009, 6, 1));
        break;
    case 1:
        records[1]->setExamDate(std::nullopt);
        break;
    case 2:
        // With this birth date the examination of 1 February 2001 no longer lies before birth, so
        // it has to gain an age of 13 months.
        patient->setBirthDate(localDate(2000, 1, 1));
        break;
    case 3:
        patient->setBirthDate(std::nullopt);
        break;
    case 4:
        // The number of examinations and their dates stay the same, just the indexes change;
        // comparing counts would not notice it.
        std::reverse(records.begin(), records.end());
        break;
    case 5: {
        auto early = std::make_shared<BRRecord>();
        early->setExamDate(localDate(2001, 4, 20));
        // The others move up by one, so ages kept by index would now belong to the wrong
        // examinations.
        records.prepend(early);
        break;
    }
    case 6: {
        auto other = std::make_shared<PatientRecord>(*patient);
        other->setBirthDate(localDate(1999, 9, 9));
        // Going through the archive gives the document a newly decoded patient, so patient and
        // records still mean the old one, while expectFresh reads the new one.
        QVERIFY(document->loadDataRepresentation(PatientRecordArchive::archivedDataWithRootObject(*other),
                                                 QString()));
        break;
    }
    case 7:
    case 8:
        // Born on the first examination's day, as the field shows that day.
        document->synchronizeFromData();
        typeIntoField(field(document, "birthDateField"), document->examDateTextForIndex(0));
        QCOMPARE(patient->birthDate(), records[0]->examDate());
        // Checked before the undo as well, so that the ages of the typed date have been read and
        // the undo must make the document drop them again.
        expectFresh("typed");
        if (change == 8) {
            document->undoStack()->undo();
            QCOMPARE(patient->birthDate(), std::optional(localDate(2001, 3, 15)));
        }
        break;
    }
    expectFresh("after");
}

void tst_BRDocumentSeries::agesFollowAChangeOfZone_data()
{
    QTest::addColumn<bool>("opened");
    QTest::newRow("ages made at opening") << true;
    QTest::newRow("ages made at a read") << false;
}

void tst_BRDocumentSeries::agesFollowAChangeOfZone()
{
    QFETCH(bool, opened);
    // qputenv changes TZ for the whole process, so the zone has to be put back for the tests that
    // follow. Declared first, this object is destroyed after the Fixture and the document.
    const ZoneScope restoreZone;
    // Noon UTC is midnight in both zones, a day later in the east: born 30 March and examined 29 April in
    // the west (under a month), born 31 March and examined 30 April in the east (a month).
    const QByteArray west = "WWW12";
    // In a POSIX TZ string the number counts hours west of UTC: WWW12 is UTC-12 and EEE-12 is
    // UTC+12. The letters are free labels, so no zone database is needed and no daylight saving
    // time interferes.
    const QByteArray east = "EEE-12";
    const Date birth = Date::fromQDateTime(QDateTime(QDate(2020, 3, 30), QTime(12, 0), QTimeZone::utc()));
    const Date exam = Date::fromQDateTime(QDateTime(QDate(2020, 4, 29), QTime(12, 0), QTimeZone::utc()));
    // Set before anything is built, so ages worked out while the file is being opened are made in
    // the western zone.
    qputenv("TZ", west);
    Fixture fixture;
    BRDocument* document = nullptr;
    QTemporaryDir dir;
    if (opened) {
        PatientRecord patient;
        patient.setBirthDate(birth);
        patient.addBRRecord();
        patient.brRecordsArray().first()->setExamDate(exam);
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("patient.pelion"));
        QVERIFY(writeFile(path, PatientRecordArchive::archivedDataWithRootObject(patient)));
        document = fixture.open(path);
    } else {
        document = fixture.newDocument();
        if (document) {
            document->patientRecord()->setBirthDate(birth);
            document->patientRecord()->brRecordsArray().first()->setExamDate(exam);
        }
    }
    QVERIFY(document);
    // This read also gives the document ages for the west, which the change of zone must then
    // replace.
    QCOMPARE(document->ageInMonthsForIndex(0), 0);
    qputenv("TZ", east);
    // No date has changed, just the zone, and the plotted age is read first: it has to notice the
    // change without help from another call. 31 March to 30 April is a month, as April has no
    // 31st.
    QCOMPARE(document->plottedAgeForIndex(0), std::optional(1.0 / 12.0));
    QCOMPARE(document->ageInMonthsForIndex(0), 1);
    QVERIFY(document->hasAgeForIndex(0));
    qputenv("TZ", west);
    // Going back shows that the zone is looked at again and not just once after the first change.
    QCOMPARE(document->plottedAgeForIndex(0), std::optional(0.0));
    QCOMPARE(document->ageInMonthsForIndex(0), 0);
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentSeries::scoreForIndex_data()
{
    // The order of the five numbers is that of the setters in the test: airTrapping,
    // linearMarkings, nodularCystic, largeLesions, generalSeverity.
    QTest::addColumn<QList<qint64>>("categories");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("defaults") << QList<qint64>{0, 0, 0, 0, 0} << qint64(25);
    QTest::newRow("1 2 3 3 4") << QList<qint64>{1, 2, 3, 3, 4} << qint64(12);
    // The sum of 30 takes the score to 25 - 30 = -5; it is not held at 0. The next row shows that
    // there is no upper limit either: 25 + 3 = 28.
    QTest::newRow("sum 30") << QList<qint64>{4, 4, 4, 13, 5} << qint64(-5);
    QTest::newRow("negative stored") << QList<qint64>{0, 0, 0, 0, -3} << qint64(28);
    // 25 - 5,000,000,000 lies below what a 32-bit integer can hold, so both the sum and the score
    // need 64 bits.
    QTest::newRow("beyond 32 bits") << QList<qint64>{5'000'000'000, 0, 0, 0, 0} << qint64(-4'999'999'975);
}

void tst_BRDocumentSeries::scoreForIndex()
{
    QFETCH(QList<qint64>, categories);
    QFETCH(qint64, expected);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->addExamination();
    BRRecord& record = *document->patientRecord()->brRecordsArray().at(1);
    record.setAirTrapping(categories[0]);
    record.setLinearMarkings(categories[1]);
    record.setNodularCystic(categories[2]);
    record.setLargeLesions(categories[3]);
    record.setGeneralSeverity(categories[4]);
    QCOMPARE(document->scoreForIndex(1), expected);
    // The first examination keeps its 25, which shows that the score is taken from the given index
    // and not from the patient as a whole.
    QCOMPARE(document->scoreForIndex(0), 25);
}

void tst_BRDocumentSeries::addExamination()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->addExamination();
    // Moves away from the end, so that the next call shows two things: the examination is added at
    // the end, not behind the current one, and it becomes current itself.
    document->setCurrentExam(0);
    const Date before = Date::now();
    document->addExamination();
    const Date after = Date::now();

    const QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
    QCOMPARE(records.size(), 3);
    QCOMPARE(document->currentExam(), 2);
    QCOMPARE(document->lastExam(), 2);
    const BRRecord& added = *records.at(2);
    // The note is present and empty, which is not the same as having no note.
    QCOMPARE(added.note(), std::optional<QString>(QString()));
    QVERIFY(added.examDate());
    // The times taken before and after the call enclose the new date, so no tolerance is needed.
    QVERIFY(*added.examDate() >= before && *added.examDate() <= after);
    QCOMPARE(document->scoreForIndex(2), 25);
}

void tst_BRDocumentSeries::deleteCurrentExamination_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("middle") << qint64(1) << "AC";
    QTest::newRow("last") << qint64(2) << "AB";
    QTest::newRow("first") << qint64(0) << "BC";
}

void tst_BRDocumentSeries::deleteCurrentExamination()
{
    QFETCH(qint64, current);
    QFETCH(QString, remaining);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->addExamination();
    document->addExamination();
    // A reference to the patient's own list, so the loop after the deletion sees what is left.
    QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
    for (int i = 0; i < 3; ++i)
        records[i]->setNote(QString(QChar(u'A' + i)));

    document->setCurrentExam(current);
    document->deleteCurrentExamination();

    QString notes;
    for (const BRRecordPtr& record : records)
        notes += *record->note();
    QCOMPARE(notes, remaining);
    // The index is left alone: it names the examination that followed, or lies past the end.
    QCOMPARE(document->currentExam(), current);
}

void tst_BRDocumentSeries::deletingTheOnlyExaminationLeavesAFreshOne()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    const BRRecordPtr only = document->patientRecord()->brRecordsArray().first();
    only->setAirTrapping(3);
    document->deleteCurrentExamination();
    const QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
    QCOMPARE(records.size(), 1);
    // only still holds the deleted record, so a new one cannot get its address, and different
    // pointers really mean a different examination.
    QVERIFY(records.first() != only);
    QCOMPARE(document->currentExam(), 0);
    // The old examination scored 25 - 3 = 22, so 25 shows that no category was carried over.
    QCOMPARE(document->scoreForIndex(0), 25);
    // The deleted examination lives on for whoever still holds it.
    QCOMPARE(only->airTrapping(), 3);
}

void tst_BRDocumentSeries::setCurrentRecordFromRecordUsesIdentity()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->addExamination();
    document->addExamination();
    const QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
    const Date date = localDate(2004, 5, 6);
    // Made equal in date and note on purpose: a search by content would stop at the first record,
    // index 0, and fail the check below.
    for (const BRRecordPtr& record : records) {
        record->setExamDate(date);
        record->setNote(QStringLiteral("same"));
    }

    document->setCurrentRecordFromRecord(records.at(1));
    QCOMPARE(document->currentExam(), 1);
    // An equal record that is not in the list is no examination of this patient.
    document->setCurrentRecordFromRecord(std::make_shared<BRRecord>(*records.at(2)));
    QCOMPARE(document->currentExam(), 1);
    // After the copy was ignored, the record it was copied from is still found, so it was the
    // identity that decided and not the content.
    document->setCurrentRecordFromRecord(records.at(2));
    QCOMPARE(document->currentExam(), 2);
}

void tst_BRDocumentSeries::indexOutsideTheListIsRefused()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, document->ageForIndex(1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, document->scoreForIndex(-1));
    // Setting the index does not check it, so the refusal comes when the examination is used. This
    // is the state that deleting the last of several examinations leaves behind.
    document->setCurrentExam(1);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, document->deleteCurrentExamination());
    // The refused deletion must not have touched the list.
    QCOMPARE(document->patientRecord()->brRecordsArray().size(), 1);
}

QTEST_MAIN(tst_BRDocumentSeries)
#include "tst_BRDocumentSeries.moc"
