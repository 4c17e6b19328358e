// Moving between examinations: ordering by date and choosing the examination nearest to a click.
#include "graphs/BRCummulativeGraphView.h"
#include "tests/support/DocumentTestSupport.h"

using namespace DocumentTestSupport;

namespace {

// Every month has a 10th, so addMonths does not have to shorten a date, and the ages in full
// months come out as exactly the numbers given to fillPatient.
const QDate kBirth(2000, 1, 10);

// A patient born on kBirth with one examination per entry, `months` after birth (-1: no exam date),
// each noted with its position.
void fillPatient(BRDocument* document, const QList<int>& months)
{
    // Just the records are filled. To show them, the tests then call setCurrentExam and after it
    // synchronizeFromData, in this order, since the window displays the current examination.
    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(kBirth.year(), kBirth.month(), kBirth.day()));
    // A new document already has one examination. Without clearing it, the notes would be one off
    // from the positions in the list.
    patient.brRecordsArray().clear();
    for (int i = 0; i < months.size(); ++i) {
        patient.addBRRecord();
        BRRecord& record = *patient.brRecordsArray().last();
        record.setNote(QString::number(i));
        if (months[i] < 0) {
            // Cleared explicitly, so that the examination is undated whatever date a newly added
            // record starts with.
            record.setExamDate(std::nullopt);
        } else {
            const QDate exam = kBirth.addMonths(months[i]);
            record.setExamDate(localDate(exam.year(), exam.month(), exam.day()));
        }
    }
}

// Joins the notes in list order: 120 means that the examinations first at positions 1, 2 and 0 now
// follow each other. This reads clearly just for fewer than eleven examinations, as the notes are
// numbers without separators.
QString notesInOrder(BRDocument* document)
{
    QString notes;
    for (const BRRecordPtr& record : document->patientRecord()->brRecordsArray())
        notes += record->note().value_or(QStringLiteral("?"));
    return notes;
}

} // namespace

// Click positions are in the graph's own coordinates, where x is the age in years: 20 / 12.0 is
// the point of an examination at 20 months.
class tst_BRDocumentNavigation : public QObject
{
    Q_OBJECT

private slots:
    void updateArrayOrderKeepsTheCurrentExamination();
    void updateArrayOrderIsStable();
    void updateArrayOrderStoresTheWindowFirst();
    void click_data();
    void click();
    void clickIgnoresY();
    void clickWithoutBirthDateDoesNothing();
    void clickStoresTheShownExaminationFirst();
    void clickUsesStoredDates();
};

void tst_BRDocumentNavigation::updateArrayOrderKeepsTheCurrentExamination()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    // Examinations in the third, first and second year; the first-year one is current.
    fillPatient(document, {30, 6, 18});
    document->setCurrentExam(1);
    document->synchronizeFromData();

    document->updateArrayOrder();
    // The months 30, 6, 18 sort to 6, 18, 30, which were at positions 1, 2 and 0. The current
    // examination moves from index 1 to 0, so the index has to follow the record.
    QCOMPARE(notesInOrder(document), QStringLiteral("120"));
    QCOMPARE(document->currentExam(), 0);
    QCOMPARE(document->noteText->toPlainText(), QStringLiteral("1"));
    // The axis follows the new first (0.5 years) and last (2.5 years) examinations.
    QCOMPARE(document->cummulativeGraphView->minX(), 0.0);
    QCOMPARE(document->cummulativeGraphView->maxX(), 10.0);
}

void tst_BRDocumentNavigation::updateArrayOrderIsStable()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    // Enough examinations that an unstable sort would reorder equal dates: four dates (one of them
    // absent, which sorts first) among forty examinations.
    QList<int> months;
    // (i * 7) % 4 runs through 0, 3, 2, 1, so the months repeat as 24, 36, 12, none. Each of the
    // four occurs ten times, well spread over the list.
    for (int i = 0; i < 40; ++i)
        months << QList<int>{24, -1, 12, 36}.at((i * 7) % 4);
    fillPatient(document, months);
    document->setCurrentExam(17);
    document->synchronizeFromData();
    // Keeps the record itself, so it can be found by identity after the sort. Number 17 has 36
    // months and is the fifth of those, so it should land at 30 + 4 = 34.
    const BRRecordPtr current = document->patientRecord()->brRecordsArray().at(17);

    // The second round sorts a list already in order: nothing may move, and the current index must
    // stay on its record.
    for (int round = 0; round < 2; ++round) {
        document->updateArrayOrder();
        const QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
        QCOMPARE(records.size(), 40);
        for (qsizetype i = 1; i < records.size(); ++i) {
            const int order = records.at(i - 1)->compare(*records.at(i));
            QVERIFY(order <= 0);
            // The notes hold the positions from before the sort, so among equal dates they have to
            // keep rising.
            if (order == 0)
                QVERIFY(records.at(i - 1)->note()->toInt() < records.at(i)->note()->toInt());
        }
        QCOMPARE(records.at(document->currentExam()), current);
    }
}

void tst_BRDocumentNavigation::updateArrayOrderStoresTheWindowFirst()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    fillPatient(document, {6, 12, 18});
    document->setCurrentExam(0);
    document->synchronizeFromData();
    // Typed but not committed: the sort takes it from the window.
    const QDate later = kBirth.addMonths(24);
    // setText does not send editingFinished as leaving the field would, so the record still has
    // the date at 6 months when the sort is called.
    field(document, "examDateField")
        ->setText(QStringLiteral("%1/%2/%3").arg(later.month()).arg(later.day()).arg(later.year()));

    document->updateArrayOrder();
    // With the typed 24 months in place of 6, the order is 12, 18, 24. Sorting by the stored dates
    // would leave the list as 012.
    QCOMPARE(notesInOrder(document), QStringLiteral("120"));
    QCOMPARE(document->currentExam(), 2);
}

void tst_BRDocumentNavigation::click_data()
{
    QTest::addColumn<QList<int>>("months");
    QTest::addColumn<double>("x");
    // Qt Test checks that a value has exactly the column's type, so the rows write qint64(0) and
    // QFETCH asks for qint64.
    QTest::addColumn<qint64>("chosen");
    // 2.0 years are 24 months, one month from both 23 and 25; on a tie the earlier in the list
    // wins.
    QTest::newRow("tie at 2.0") << QList<int>{23, 25} << 2.0 << qint64(0);
    // 2.05 years are 24.6 months. Measured exactly, 25 would be nearer (0.4 against 0.6), but
    // parts of a month are cut off, and the first examination is taken.
    QTest::newRow("cut to 0 at 2.05") << QList<int>{24, 25} << 2.05 << qint64(0);
    QTest::newRow("nearer at 1.0") << QList<int>{10, 15} << 1.0 << qint64(0);
    QTest::newRow("later is nearer") << QList<int>{10, 15, 40} << 1.2 << qint64(1);
    QTest::newRow("last") << QList<int>{10, 15, 40} << 9.0 << qint64(2);
    QTest::newRow("left of every one") << QList<int>{10, 15, 40} << -3.0 << qint64(0);
    // An examination without exam date is never chosen.
    QTest::newRow("undated first") << QList<int>{-1, 30} << 0.0 << qint64(1);
    QTest::newRow("undated between") << QList<int>{30, -1, 50} << 3.9 << qint64(2);
}

void tst_BRDocumentNavigation::click()
{
    QFETCH(QList<int>, months);
    QFETCH(double, x);
    QFETCH(qint64, chosen);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    fillPatient(document, months);
    // Starts at the last examination, so in the rows that expect an earlier one, a click without
    // effect fails.
    document->setCurrentExam(months.size() - 1);
    document->synchronizeFromData();

    document->setCurrentRecordFromClick(QPointF(x, 12.0));
    QCOMPARE(document->currentExam(), chosen);
    // The note equals the position, so this shows that the window moved along with the index.
    QCOMPARE(document->noteText->toPlainText(), QString::number(chosen));
}

void tst_BRDocumentNavigation::clickIgnoresY()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    fillPatient(document, {10, 20, 30});
    for (const double y : {-100.0, 0.0, 12.5, 25.0, 1e9}) {
        // Put back to 0 for each height, so that every click has to move to index 1 by itself; 1.7
        // years are 20.4 months, nearest to 20.
        document->setCurrentExam(0);
        document->synchronizeFromData();
        document->setCurrentRecordFromClick(QPointF(1.7, y));
        QCOMPARE(document->currentExam(), 1);
    }
}

void tst_BRDocumentNavigation::clickWithoutBirthDateDoesNothing()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    fillPatient(document, {10, 20});
    document->patientRecord()->setBirthDate(std::nullopt);
    document->setCurrentExam(1);
    document->synchronizeFromData();
    // The uncommitted text serves as a probe: it would turn up in the record if the click stored
    // the window, and vanish from the field if the click refreshed the window.
    field(document, "referenceIDField")->setText("typed");

    document->setCurrentRecordFromClick(QPointF(0.5, 10));
    QCOMPARE(document->currentExam(), 1);
    // Not even the window was copied.
    QCOMPARE(document->patientRecord()->referenceString(), std::optional<QString>(QString()));
    QCOMPARE(field(document, "referenceIDField")->text(), QStringLiteral("typed"));
}

void tst_BRDocumentNavigation::clickStoresTheShownExaminationFirst()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    fillPatient(document, {10, 20});
    document->setCurrentExam(1);
    document->synchronizeFromData();
    document->noteText->setPlainText("seen again");

    // A click on the examination already shown still stores and shows it again.
    document->setCurrentRecordFromClick(QPointF(20 / 12.0, 0));
    QCOMPARE(document->patientRecord()->brRecordsArray().at(1)->note(), std::optional<QString>("seen again"));
    document->noteText->setPlainText("left behind");
    // The click leads away from examination 1, so its text must be stored before the window is
    // filled from examination 0; in the other order the text would be lost.
    document->setCurrentRecordFromClick(QPointF(10 / 12.0, 0));
    QCOMPARE(document->currentExam(), 0);
    QCOMPARE(document->patientRecord()->brRecordsArray().at(1)->note(),
             std::optional<QString>("left behind"));
    QCOMPARE(document->noteText->toPlainText(), QStringLiteral("0"));
}

void tst_BRDocumentNavigation::clickUsesStoredDates()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    fillPatient(document, {10, 20});
    document->setCurrentExam(1);
    document->synchronizeFromData();
    // Typed, not yet stored: would put examination 1 at 5 months, farther from the click than 0.
    const QDate typed = kBirth.addMonths(5);
    field(document, "examDateField")
        ->setText(QStringLiteral("%1/%2/%3").arg(typed.month()).arg(typed.day()).arg(typed.year()));

    // The click is at 16 months. By the stored dates, the distances are 6 for examination 0 and 4
    // for examination 1; with the typed date they would be 6 and 11. The choice must therefore be
    // made before the window is stored.
    document->setCurrentRecordFromClick(QPointF(16 / 12.0, 0));
    QCOMPARE(document->currentExam(), 1);
}

QTEST_MAIN(tst_BRDocumentNavigation)
#include "tst_BRDocumentNavigation.moc"
