// pelion-doc csv: one RFC 4180 table of the examinations of several documents, with the local calendar
// days and the ages that the window shows in the process's time zone (this test runs in UTC and in
// America/New_York), quoting that survives commas, quotes and line breaks, and damaged files named
// while the others are still written.
#include "PelionDocRun.h"

#include <QTemporaryDir>

using namespace pelion_doc_test;

namespace {

const QByteArray kHeader = "Identifier,Birth Date,Exam Date,Age (Years),Age,Air Trapping,Linear Markings,"
                           "Nodular Cystic,Large Lesions,General Severity,Total Score,Note\r\n";

// The fixtures in tests/data. csv-zones.json: born at noon UTC in winter, examined in summer half an
// hour before noon UTC; in New York (five hours behind in winter, four in summer) the exam falls half an
// hour after the birth's time of day, so the sixth month is complete there and not in UTC. Its second
// exam is on the 1st in UTC, the 31st in New York; its third comes before the birth. csv-quoting.json:
// texts that need quoting, notes starting with = or -, an absent note, no dates.

bool inNewYork()
{
    return qgetenv("TZ") == "America/New_York";
}

} // namespace

class tst_PelionDocCsv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesOneTable_data();
    void writesOneTable();
    void quotedFieldsReadBack();
    void damagedFilesAreNamedAndTheOthersWritten();
    void fileWithoutRowsIsNamed();

private:
    QTemporaryDir m_dir;
    QString m_zones;
    QString m_quoting;
    QString m_vector;
};

void tst_PelionDocCsv::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(qgetenv("TZ") == "UTC" || inNewYork());
    m_zones = m_dir.filePath(QStringLiteral("zones.pelion"));
    m_quoting = m_dir.filePath(QStringLiteral("quoting.pelion"));
    QVERIFY(makeDocument(m_zones, readFile(QFINDTESTDATA("../data/csv-zones.json"))));
    QVERIFY(makeDocument(m_quoting, readFile(QFINDTESTDATA("../data/csv-quoting.json"))));
    m_vector = QFINDTESTDATA("../data/patient-v2.typedstream");
    QVERIFY(!m_vector.isEmpty());
}

void tst_PelionDocCsv::writesOneTable_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("rows");

    // The vector's moments are midnight UTC: the evening before in New York.
    const QByteArray vector = inNewYork() ? "AB123,2001-03-14,2003-01-09,1.75,1y 9m,1,2,3,0,2,17,first\r\n"
                                            "AB123,2001-03-14,,,,0,0,0,0,-3,28,\r\n"
                                          : "AB123,2001-03-15,2003-01-10,1.75,1y 9m,1,2,3,0,2,17,first\r\n"
                                            "AB123,2001-03-15,,,,0,0,0,0,-3,28,\r\n";
    const QByteArray zones = inNewYork()
                                 ? "Z1,2001-01-15,2008-07-15,7.50,7y 6m,1,2,3,0,2,17,summer\r\n"
                                   "Z1,2001-01-15,2008-07-31,7.50,7y 6m,0,0,0,0,0,25,\r\n"
                                   "Z1,2001-01-15,2000-11-15,-0.17,0y -2m,0,0,0,0,0,25,before birth\r\n"
                                 : "Z1,2001-01-15,2008-07-15,7.42,7y 5m,1,2,3,0,2,17,summer\r\n"
                                   "Z1,2001-01-15,2008-08-01,7.50,7y 6m,0,0,0,0,0,25,\r\n"
                                   "Z1,2001-01-15,2000-11-15,-0.17,0y -2m,0,0,0,0,0,25,before birth\r\n";
    const QByteArray quoting = QByteArray("\"Smith, \"\"Jo\"\"\",,,,,5,5,5,5,10,-5,\"line one\nline "
                                          "\"\"two\"\", end\r\nthird\rfourth\"\r\n") +
                               "\"Smith, \"\"Jo\"\"\",,2008-07-15"
                               ",,,0,0,0,0,0,25,\"=HYPERLINK(\"\"http://x\"\")\"\r\n"
                               "\"Smith, \"\"Jo\"\"\",,,,,0,0,0,0,-1,26,-3 since last\r\n"
                               "\"Smith, \"\"Jo\"\"\",,,,,0,0,0,0,0,25,\r\n";

    QTest::newRow("vector") << QStringList{m_vector} << vector;
    QTest::newRow("time of day across zones") << QStringList{m_zones} << zones;
    QTest::newRow("quoting, leading = and -, absent dates") << QStringList{m_quoting} << quoting;
    QTest::newRow("several files, one table")
        << QStringList{m_zones, m_vector, m_quoting} << zones + vector + quoting;
}

void tst_PelionDocCsv::writesOneTable()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, rows);
    const Run run = pelionDoc(QStringList{QStringLiteral("csv")} + files);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(run.err.isEmpty());
    QCOMPARE(run.out, kHeader + rows);
}

void tst_PelionDocCsv::quotedFieldsReadBack()
{
    const Run run = pelionDoc({QStringLiteral("csv"), m_quoting, m_zones});
    QCOMPARE(run.exitCode, 0);
    QString error;
    const QList<QStringList> records = parseCsv(QString::fromUtf8(run.out), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(records.size(), 1 + 4 + 3);
    for (const QStringList& record : records)
        QCOMPARE(record.size(), 12);
    QCOMPARE(records.at(1).at(0), QStringLiteral("Smith, \"Jo\""));
    QCOMPARE(records.at(1).at(11), QStringLiteral("line one\nline \"two\", end\r\nthird\rfourth"));
    // Notes come out exactly as typed, whatever a spreadsheet might make of their first character.
    QCOMPARE(records.at(2).at(11), QStringLiteral("=HYPERLINK(\"http://x\")"));
    QCOMPARE(records.at(5).at(0), QStringLiteral("Z1"));
}

void tst_PelionDocCsv::damagedFilesAreNamedAndTheOthersWritten()
{
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.pelion"));
    QByteArray cut = readFile(m_zones);
    cut.chop(cut.size() / 3);
    QVERIFY(writeFile(damaged, cut));
    const QString missing = m_dir.filePath(QStringLiteral("missing.pelion"));

    const Run run = pelionDoc({QStringLiteral("csv"), m_vector, damaged, missing, m_zones});
    QCOMPARE(run.exitCode, 1);
    const QList<QByteArray> messages = run.err.trimmed().split('\n');
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.at(0).startsWith(("pelion-doc: " + damaged + ": ").toUtf8()),
             messages.at(0).constData());
    QVERIFY2(messages.at(1).startsWith(("pelion-doc: " + missing + ": ").toUtf8()),
             messages.at(1).constData());
    // The rows of the readable files, in order, under one header.
    const QByteArray vectorRows = pelionDoc({QStringLiteral("csv"), m_vector}).out.mid(kHeader.size());
    const QByteArray zoneRows = pelionDoc({QStringLiteral("csv"), m_zones}).out.mid(kHeader.size());
    QVERIFY(!vectorRows.isEmpty() && !zoneRows.isEmpty());
    QCOMPARE(run.out, kHeader + vectorRows + zoneRows);
}

void tst_PelionDocCsv::fileWithoutRowsIsNamed()
{
    // Read without fault but holding no examination: named, so that its absence from the table is seen.
    const QString empty = QFINDTESTDATA("../data/patient-v0-empty.typedstream");
    const Run run = pelionDoc({QStringLiteral("csv"), empty, m_vector});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err.trimmed(), ("pelion-doc: " + empty + ": no examinations, no rows").toUtf8());
    QCOMPARE(run.out, pelionDoc({QStringLiteral("csv"), m_vector}).out);
}

QTEST_GUILESS_MAIN(tst_PelionDocCsv)
#include "tst_PelionDocCsv.moc"
