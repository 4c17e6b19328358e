#include "model/BRRecord.h"
#include "model/PatientRecord.h"

#include <QtTest>
#include <algorithm>

// Ownership and list behaviour of the records that the document and the graphs rely on.
class tst_Records : public QObject
{
    Q_OBJECT

private slots:
    void newRecordsHoldTheirDefaults();
    void removedRecordStaysUsable();
    void sortingTheListReordersThePatient();
    void noteReadThenReplacedStaysTheReadersNote();
    void compareOrdersByDateWithAbsentFirst_data();
    void compareOrdersByDateWithAbsentFirst();
};

void tst_Records::newRecordsHoldTheirDefaults()
{
    const Date before = Date::now();
    PatientRecord patient;
    const Date after = Date::now();
    QCOMPARE(patient.referenceString(), std::optional<QString>(QString()));
    QVERIFY(!patient.birthDate());
    QCOMPARE(patient.brRecordsArray().size(), 1);
    const BRRecord& r = *patient.brRecordsArray().front();
    QCOMPARE(r.note(), std::optional<QString>(QString()));
    QVERIFY(r.examDate());
    QVERIFY(*r.examDate() >= before && *r.examDate() <= after);
    QCOMPARE(
        r.airTrapping() + r.linearMarkings() + r.nodularCystic() + r.largeLesions() + r.generalSeverity(), 0);
}

void tst_Records::removedRecordStaysUsable()
{
    PatientRecord patient;
    patient.addBRRecord();
    patient.addBRRecord();
    patient.brRecordsArray()[0]->setNote(QStringLiteral("A"));
    patient.brRecordsArray()[1]->setNote(QStringLiteral("B"));
    patient.brRecordsArray()[2]->setNote(QStringLiteral("C"));
    const BRRecordPtr held = patient.brRecordsArray()[0];
    held->setAirTrapping(4);
    patient.deleteBRRecord(0);
    QCOMPARE(patient.brRecordsArray().size(), 2);
    QCOMPARE(*patient.brRecordsArray()[0]->note(), QStringLiteral("B"));
    QCOMPARE(*patient.brRecordsArray()[1]->note(), QStringLiteral("C"));
    // The holder's record is intact after the list gave it up, and after the patient is gone.
    {
        PatientRecord other = std::move(patient);
    }
    QCOMPARE(*held->note(), QStringLiteral("A"));
    QCOMPARE(held->airTrapping(), 4);
}

void tst_Records::sortingTheListReordersThePatient()
{
    PatientRecord patient(PatientRecord::Blank{});
    for (double d : {300.0, 100.0, 200.0}) {
        auto r = std::make_shared<BRRecord>(BRRecord::Blank{});
        r->setExamDate(Date(d));
        patient.brRecordsArray().append(r);
    }
    auto& list = patient.brRecordsArray();
    std::sort(list.begin(), list.end(),
              [](const BRRecordPtr& a, const BRRecordPtr& b) { return a->compare(*b) < 0; });
    const auto& again = patient.brRecordsArray();
    QCOMPARE(again[0]->examDate()->timeIntervalSinceReferenceDate(), 100.0);
    QCOMPARE(again[1]->examDate()->timeIntervalSinceReferenceDate(), 200.0);
    QCOMPARE(again[2]->examDate()->timeIntervalSinceReferenceDate(), 300.0);
}

void tst_Records::noteReadThenReplacedStaysTheReadersNote()
{
    BRRecord record;
    record.setNote(QStringLiteral("first"));
    const std::optional<QString> read = record.note();
    record.setNote(QStringLiteral("second"));
    QCOMPARE(*read, QStringLiteral("first"));
    // Setting the value the record already holds keeps it.
    record.setNote(record.note());
    QCOMPARE(*record.note(), QStringLiteral("second"));
}

void tst_Records::compareOrdersByDateWithAbsentFirst_data()
{
    QTest::addColumn<double>("a"); // NaN stands for an absent date
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("expected");
    const double absent = qQNaN();
    QTest::newRow("earlier") << 100.0 << 200.0 << -1;
    QTest::newRow("later") << 200.0 << 100.0 << 1;
    QTest::newRow("same") << 100.0 << 100.0 << 0;
    QTest::newRow("absent first") << absent << 100.0 << -1;
    QTest::newRow("absent before negative") << absent << -1e9 << -1;
    QTest::newRow("date after absent") << 100.0 << absent << 1;
    QTest::newRow("both absent") << absent << absent << 0;
}

void tst_Records::compareOrdersByDateWithAbsentFirst()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, expected);
    BRRecord x(BRRecord::Blank{}), y(BRRecord::Blank{});
    if (!qIsNaN(a))
        x.setExamDate(Date(a));
    if (!qIsNaN(b))
        y.setExamDate(Date(b));
    QCOMPARE(x.compare(y), expected);
    QCOMPARE(y.compare(x), -expected);
}

QTEST_GUILESS_MAIN(tst_Records)
#include "tst_Records.moc"
