// The key behind de-identified exports: created private (mode 0600) and whole, reused when present and
// never replaced, refused when it is not a key; the pseudonym and date-shift rules (same key, same
// result; another key, another; shifts within a year either way and spread over that range).
#include "cohort/ResearchKey.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class TestResearchKey : public QObject
{
    Q_OBJECT

private slots:
    void createdPrivateAndReused();
    void refusesWhatIsNotAKey_data();
    void refusesWhatIsNotAKey();
    void pseudonymAndShiftRules();
};

void TestResearchKey::createdPrivateAndReused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("research.key"));
    // A permissive umask must not loosen the file.
    const mode_t previous = ::umask(0);
    QString error;
    bool created = false;
    const std::optional<ResearchKey> key = ResearchKey::openOrCreate(path, &error, &created);
    ::umask(previous);
    QVERIFY2(key, qPrintable(error));
    QVERIFY(created);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(text.size(), 65);
    // Nothing else was left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Opened again: the same key, the file untouched.
    const std::optional<ResearchKey> again = ResearchKey::openOrCreate(path, &error, &created);
    QVERIFY(again);
    QVERIFY(!created);
    QCOMPARE(again->pseudonym(QStringLiteral("CF-0042")), key->pseudonym(QStringLiteral("CF-0042")));
    QCOMPARE(again->dayShift(QStringLiteral("CF-0042")), key->dayShift(QStringLiteral("CF-0042")));
    file.seek(0);
    QCOMPARE(file.readAll(), text);

    // A folder that does not exist: a clear failure, nothing created.
    QVERIFY(!ResearchKey::openOrCreate(dir.filePath(QStringLiteral("none/research.key")), &error));
    QVERIFY(error.contains(QLatin1String("cannot create")));
}

void TestResearchKey::refusesWhatIsNotAKey_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short") << QByteArray(63, 'a');
    QTest::newRow("not hex") << QByteArray(64, 'g');
    QTest::newRow("long") << QByteArray(66, 'a');
    QTest::newRow("a text") << QByteArray(
        "this is the key: 0123456789abcdef0123456789abcdef0123456789abcdef\n");
}

void TestResearchKey::refusesWhatIsNotAKey()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("research.key"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QString error;
    QVERIFY(!ResearchKey::openOrCreate(path, &error));
    QVERIFY(!error.isEmpty());
    // The reason never quotes the file.
    if (!content.isEmpty())
        QVERIFY(!error.toUtf8().contains(content.left(16)));
    // And the file is left as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestResearchKey::pseudonymAndShiftRules()
{
    const QByteArray one(32, '\x11');
    const QByteArray two(32, '\x22');
    const std::optional<ResearchKey> a = ResearchKey::fromKeyFileText(ResearchKey::keyFileText(one));
    const std::optional<ResearchKey> a2 = ResearchKey::fromKeyFileText(ResearchKey::keyFileText(one));
    const std::optional<ResearchKey> b = ResearchKey::fromKeyFileText(ResearchKey::keyFileText(two));
    QVERIFY(a && a2 && b);

    // The pseudonym is HMAC-SHA-256 of the identifier under the key, cut to 16 hex digits.
    const QString id = QStringLiteral("Müller, Anna 2019-03");
    QCOMPARE(
        a->pseudonym(id),
        QString::fromLatin1(
            QMessageAuthenticationCode::hash(id.toUtf8(), one, QCryptographicHash::Sha256).toHex().left(16)));
    QCOMPARE(a->pseudonym(id), a2->pseudonym(id));
    QVERIFY(a->pseudonym(id) != b->pseudonym(id));
    QVERIFY(a->pseudonym(id) != a->pseudonym(QStringLiteral("Müller, Anna 2019-04")));
    QCOMPARE(a->pseudonym(std::nullopt), QString());
    QCOMPARE(a->pseudonym(QString()), QString());

    // Shifts: whole days within a year either way, the same under the same key, spread across the
    // range (so they are not a constant or a few values), and differing between keys.
    QSet<int> shifts;
    int differing = 0;
    int negative = 0;
    for (int i = 0; i < 2000; ++i) {
        const QString patient = QStringLiteral("patient %1").arg(i);
        const int shift = a->dayShift(patient);
        QVERIFY(shift >= -ResearchKey::kMaximumDayShift && shift <= ResearchKey::kMaximumDayShift);
        QCOMPARE(a2->dayShift(patient), shift);
        differing += b->dayShift(patient) != shift;
        negative += shift < 0;
        shifts.insert(shift);
    }
    QVERIFY(shifts.size() > 600);
    QVERIFY(differing > 1990);
    QVERIFY(negative > 850 && negative < 1150);
}

QTEST_GUILESS_MAIN(TestResearchKey)
#include "tst_ResearchKey.moc"
