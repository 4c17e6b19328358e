// pelion-doc csv --deidentify and pelion-doc summary, run as a program. De-identified: pseudonyms are the
// HMAC of the identifier under the key file's key, the key file is made private (0600) and its key never
// printed, the same key gives the same table and another key another, dates move by one whole-day shift
// per patient within a year so that every interval and every age stays what the plain table says, and
// notes go unless kept. Summary: one row per document of the folders named (recursively on request),
// damaged files listed with their reason and the exit status 1, progress on standard error only.
// Runs in two time zones (the shift is on calendar days, across summer time too).
#include "PelionDocRun.h"

#include <QDate>
#include <QDir>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace pelion_doc_test;

namespace {

QByteArray patientJson(const QString& id, const QString& birth, const QStringList& exams)
{
    QStringList items;
    int i = 0;
    for (const QString& exam : exams) {
        items << QStringLiteral(R"({"note": "seen by Dr Jones, %1", "examDate": "%2", "airTrapping": %3,
            "linearMarkings": 1, "nodularCystic": 0, "largeLesions": 0, "generalSeverity": 1})")
                     .arg(i)
                     .arg(exam)
                     .arg(i % 3);
        ++i;
    }
    return QStringLiteral(R"({"referenceString": "%1", "birthDate": "%2", "examinations": [%3]})")
        .arg(id, birth, items.join(QLatin1Char(',')))
        .toUtf8();
}

QList<QStringList> table(const QByteArray& out)
{
    QString error;
    const QList<QStringList> records = parseCsv(QString::fromUtf8(out), &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return records;
}

} // namespace

class tst_PelionDocResearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deidentifiedTableKeepsIntervalsAndAges();
    void sameKeySameTableOtherKeyOtherTable();
    void keyFileProblems();
    void summaryOfFolders();

private:
    QTemporaryDir m_dir;
    QStringList m_files;
};

void tst_PelionDocResearch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Births and exams either side of summer time changes and month ends; the third patient has
    // no birth date, the fourth an identifier with a comma.
    const QList<QByteArray> patients = {
        patientJson(QStringLiteral("CF-0001"), QStringLiteral("2010-01-31T05:00:00Z"),
                    {QStringLiteral("2012-03-10T23:30:00Z"), QStringLiteral("2014-11-02T04:00:00Z"),
                     QStringLiteral("2015-02-28T12:00:00Z")}),
        patientJson(QStringLiteral("CF-0002"), QStringLiteral("2005-06-15T12:00:00Z"),
                    {QStringLiteral("2006-06-14T12:00:00Z"), QStringLiteral("2019-12-31T23:59:00Z")}),
        QByteArray(R"({"referenceString": "CF-0003", "birthDate": null, "examinations": [
            {"note": null, "examDate": "2016-03-27T01:30:00Z", "airTrapping": 0, "linearMarkings": 0,
             "nodularCystic": 0, "largeLesions": 0, "generalSeverity": 0}]})"),
        patientJson(QStringLiteral("Smith, John"), QStringLiteral("2001-02-28T12:00:00Z"),
                    {QStringLiteral("2004-02-29T12:00:00Z")}),
    };
    for (int i = 0; i < patients.size(); ++i) {
        const QString path = m_dir.filePath(QStringLiteral("p%1.pelion").arg(i));
        QVERIFY(makeDocument(path, patients.at(i)));
        m_files << path;
    }
}

void tst_PelionDocResearch::deidentifiedTableKeepsIntervalsAndAges()
{
    const QString keyFile = m_dir.filePath(QStringLiteral("intervals.key"));
    const Run plain = pelionDoc(QStringList{QStringLiteral("csv")} + m_files);
    QCOMPARE(plain.exitCode, 0);
    const Run research =
        pelionDoc(QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify"), keyFile} + m_files);
    QCOMPARE(research.exitCode, 0);

    // The key file: private, made on this run (and said so), and never printed.
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QVERIFY(research.err.contains(keyFile.toUtf8()));
    const QByteArray keyText = readFile(keyFile).trimmed();
    QCOMPARE(keyText.size(), 64);
    const QByteArray key = QByteArray::fromHex(keyText);
    for (const QByteArray& printed : {research.out, research.err}) {
        QVERIFY(!printed.contains(keyText));
        QVERIFY(!printed.toLower().contains(keyText.left(16).toLower()));
    }

    const QList<QStringList> p = table(plain.out);
    const QList<QStringList> r = table(research.out);
    QCOMPARE(r.size(), p.size());
    QCOMPARE(r.first().first(), QStringLiteral("Pseudonym"));
    // No note column, and no note text anywhere.
    QCOMPARE(r.first().size(), p.first().size() - 1);
    QCOMPARE(r.first(), QStringList{QStringLiteral("Pseudonym")} + p.first().mid(1, 10));
    QVERIFY(!research.out.contains("Dr Jones"));
    QVERIFY(!research.out.contains("CF-000") && !research.out.contains("Smith"));

    QHash<QString, qint64> shiftOf;
    for (int row = 1; row < p.size(); ++row) {
        const QStringList& a = p.at(row);
        const QStringList& b = r.at(row);
        // The pseudonym: the first 16 hex digits of HMAC-SHA-256 of the identifier under the key.
        QCOMPARE(b.at(0), QString::fromLatin1(QMessageAuthenticationCode::hash(a.at(0).toUtf8(), key,
                                                                               QCryptographicHash::Sha256)
                                                  .toHex()
                                                  .left(16)));
        // Ages and scores exactly as in the plain table.
        QCOMPARE(b.mid(3), a.mid(3, 8));
        // One shift for all of a patient's dates, within a year either way.
        const QDate examPlain = QDate::fromString(a.at(2), Qt::ISODate);
        const QDate examShifted = QDate::fromString(b.at(2), Qt::ISODate);
        QVERIFY(examPlain.isValid() && examShifted.isValid());
        const qint64 shift = examPlain.daysTo(examShifted);
        QVERIFY(qAbs(shift) <= 364);
        if (shiftOf.contains(a.at(0)))
            QCOMPARE(shift, shiftOf.value(a.at(0)));
        shiftOf.insert(a.at(0), shift);
        if (a.at(1).isEmpty()) {
            QVERIFY(b.at(1).isEmpty());
        } else {
            QCOMPARE(QDate::fromString(a.at(1), Qt::ISODate).daysTo(QDate::fromString(b.at(1), Qt::ISODate)),
                     shift);
        }
    }
    QCOMPARE(shiftOf.size(), 4);

    // With --keep-notes the notes are those of the plain table.
    const Run kept = pelionDoc(QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify"), keyFile,
                                           QStringLiteral("--keep-notes")} +
                               m_files);
    QCOMPARE(kept.exitCode, 0);
    const QList<QStringList> k = table(kept.out);
    QCOMPARE(k.first().last(), QStringLiteral("Note"));
    for (int row = 1; row < p.size(); ++row) {
        QCOMPARE(k.at(row).last(), p.at(row).last());
        QCOMPARE(k.at(row).mid(0, 11), r.at(row));
    }
    // The second run used the key and did not announce a new one.
    QVERIFY(!kept.err.contains(keyFile.toUtf8()));
}

void tst_PelionDocResearch::sameKeySameTableOtherKeyOtherTable()
{
    const QString one = m_dir.filePath(QStringLiteral("one.key"));
    const QString other = m_dir.filePath(QStringLiteral("other.key"));
    const QStringList files = m_files;
    const Run first =
        pelionDoc(QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify"), one} + files);
    const Run again =
        pelionDoc(QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify"), one} + files);
    const Run different =
        pelionDoc(QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify=") + other} + files);
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(different.exitCode, 0);
    QCOMPARE(again.out, first.out);
    const QList<QStringList> a = table(first.out);
    const QList<QStringList> b = table(different.out);
    QCOMPARE(a.size(), b.size());
    for (int row = 1; row < a.size(); ++row)
        QVERIFY(a.at(row).at(0) != b.at(row).at(0));
}

void tst_PelionDocResearch::keyFileProblems()
{
    // Not a key: refused without quoting it, and left alone.
    const QString notKey = m_dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(notKey, "patient list: CF-0001 Smith\n"));
    const Run refused =
        pelionDoc({QStringLiteral("csv"), QStringLiteral("--deidentify"), notKey, m_files.first()});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.out.isEmpty());
    QVERIFY(refused.err.contains(notKey.toUtf8()));
    QVERIFY(!refused.err.contains("Smith"));
    QCOMPARE(readFile(notKey), QByteArray("patient list: CF-0001 Smith\n"));
    // A key file in a folder that does not exist: nothing made, exit 1.
    const Run missing = pelionDoc({QStringLiteral("csv"), QStringLiteral("--deidentify"),
                                   m_dir.filePath(QStringLiteral("no/such.key")), m_files.first()});
    QCOMPARE(missing.exitCode, 1);
    // Wrong usage.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("csv"), QStringLiteral("--keep-notes"), m_files.first()},
          QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify")},
          QStringList{QStringLiteral("csv"), QStringLiteral("--deidentify="), m_files.first()}})
        QCOMPARE(pelionDoc(arguments).exitCode, 2);
}

void tst_PelionDocResearch::summaryOfFolders()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ward/older")));
    QVERIFY(QFile::copy(m_files.at(0), dir.filePath(QStringLiteral("a.pelion"))));
    QVERIFY(QFile::copy(m_files.at(1), dir.filePath(QStringLiteral("ward/b.pelion"))));
    QVERIFY(QFile::copy(m_files.at(2), dir.filePath(QStringLiteral("ward/older/c.pelion"))));
    QVERIFY(QFile::copy(m_files.at(3), dir.filePath(QStringLiteral("ward/older/d.pelion"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("ward/damaged.pelion")), readFile(m_files.at(0)).left(40)));

    // Only the folder itself without --recursive: one document, quietly.
    const Run flat = pelionDoc({QStringLiteral("summary"), dir.path()});
    QCOMPARE(flat.exitCode, 0);
    QCOMPARE(flat.err, QByteArray());
    const QList<QStringList> f = table(flat.out);
    QCOMPARE(f.size(), 2);
    QCOMPARE(f.at(0),
             QStringList({QStringLiteral("File"), QStringLiteral("Identifier"), QStringLiteral("Birth Date"),
                          QStringLiteral("Examinations"), QStringLiteral("First Exam"),
                          QStringLiteral("Last Exam"), QStringLiteral("Age at Last Exam (Years)"),
                          QStringLiteral("Age at Last Exam"), QStringLiteral("Last Total Score"),
                          QStringLiteral("Change per Year"), QStringLiteral("Severity Band"),
                          QStringLiteral("Problem")}));
    // CF-0001: three exams, scores 23, 22, 21 (air trapping 0, 1, 2 with one point each of linear
    // markings and general severity); born 31 Jan 2010, last seen 28 Feb 2015.
    const QStringList a = f.at(1);
    QCOMPARE(a.at(0), QDir::cleanPath(dir.filePath(QStringLiteral("a.pelion"))));
    QCOMPARE(a.mid(1, 4), QStringList({QStringLiteral("CF-0001"), a.at(2), QStringLiteral("3"), a.at(4)}));
    QCOMPARE(a.at(8), QStringLiteral("21"));
    QCOMPARE(a.at(10), QStringLiteral("mild"));
    QVERIFY(a.at(9).startsWith(QLatin1Char('-')));
    QVERIFY(a.at(11).isEmpty());

    // Recursive: every document, the damaged one with its reason; progress on standard error only.
    const Run all = pelionDoc({QStringLiteral("summary"), QStringLiteral("--recursive"), dir.path()});
    QCOMPARE(all.exitCode, 1);
    const QList<QStringList> t = table(all.out);
    QCOMPARE(t.size(), 6);
    int damagedRows = 0;
    for (const QStringList& row : t.mid(1)) {
        QCOMPARE(row.size(), 12);
        if (row.at(0).endsWith(QLatin1String("damaged.pelion"))) {
            ++damagedRows;
            QVERIFY(!row.at(11).isEmpty());
            QVERIFY(row.mid(1, 10).join(QString()).isEmpty());
        } else {
            QVERIFY(row.at(11).isEmpty());
        }
    }
    QCOMPARE(damagedRows, 1);
    QVERIFY(all.err.contains("damaged.pelion: "));
    QVERIFY(all.err.contains("[5/5] "));
    QVERIFY(!all.out.contains("[1/5]"));
    // The patient without a birth date has dates but no age and no change per year.
    for (const QStringList& row : t.mid(1)) {
        if (row.at(1) == QLatin1String("CF-0003")) {
            QVERIFY(!row.at(5).isEmpty());
            QVERIFY(row.at(6).isEmpty() && row.at(9).isEmpty());
            QCOMPARE(row.at(10), QStringLiteral("normal"));
        }
    }

    // A path that is not there is named and fails the run; usage errors are 2.
    const Run missing = pelionDoc({QStringLiteral("summary"), dir.filePath(QStringLiteral("gone.pelion"))});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("gone.pelion"));
    QCOMPARE(pelionDoc({QStringLiteral("summary")}).exitCode, 2);
    QCOMPARE(pelionDoc({QStringLiteral("summary"), QStringLiteral("--deep"), dir.path()}).exitCode, 2);
}

QTEST_GUILESS_MAIN(tst_PelionDocResearch)
#include "tst_PelionDocResearch.moc"
