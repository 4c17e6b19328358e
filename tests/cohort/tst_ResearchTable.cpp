// The research table of many documents: every readable patient's examinations under one header, and
// each file left out named with its reason (the clinic table's), a file whose root object is nil
// included.
#include "CohortTestSupport.h"
#include "cohort/ResearchKey.h"
#include "cohort/ResearchTable.h"
#include "platform/core/Archiver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace cohort_test;

class TestResearchTable : public QObject
{
    Q_OBJECT

private slots:
    void filesLeftOutAreNamed_data();
    void filesLeftOutAreNamed();
};

namespace {

// A typedstream whose root object is nil: a well-formed file that holds no patient.
QByteArray nilRoot()
{
    Archiver archiver;
    archiver.encodeNilObject();
    return archiver.data();
}

} // namespace

void TestResearchTable::filesLeftOutAreNamed_data()
{
    QTest::addColumn<QByteArray>("content"); // of the file between the two documents; null: no file
    QTest::addColumn<QString>("problem");

    QTest::newRow("nil root") << nilRoot() << QStringLiteral("holds no patient");
    QTest::newRow("not a document") << QByteArray("plain text") << QStringLiteral("not a readable document");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("cannot be opened");
}

void TestResearchTable::filesLeftOutAreNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("a.pelion"));
    const QString odd = dir.filePath(QStringLiteral("odd.pelion"));
    const QString last = dir.filePath(QStringLiteral("c.pelion"));
    QVERIFY(saveDocument(first, patient(QStringLiteral("A-1"), day(2000, 1, 10),
                                        {{day(2003, 1, 10), 22}, {day(2007, 1, 10), 14}})));
    QVERIFY(saveDocument(last, patient(QStringLiteral("C-3"), day(2002, 1, 10), {{day(2008, 1, 10), 17}})));
    if (!content.isNull()) {
        QFile file(odd);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    const std::optional<ResearchKey> key =
        ResearchKey::fromKeyFileText(ResearchKey::keyFileText(QByteArray(32, '\x5a')));
    QVERIFY(key);

    const ResearchTable table = ResearchTable::make({first, odd, last}, *key, false);
    QCOMPARE(table.patients, 2);
    QCOMPARE(table.examinations, 3);
    QCOMPARE(table.problems.size(), 1);
    QVERIFY2(table.problems.first().startsWith(odd + QStringLiteral(": ") + problem),
             qPrintable(table.problems.first()));
    // The header and one line per examination of the two documents around it.
    QCOMPARE(table.csv.count("\r\n"), 4);
    for (const char* id : {"A-1", "C-3"})
        QVERIFY(table.csv.contains(key->pseudonym(QString::fromLatin1(id)).toLatin1()));
}

QTEST_GUILESS_MAIN(TestResearchTable)
#include "tst_ResearchTable.moc"
