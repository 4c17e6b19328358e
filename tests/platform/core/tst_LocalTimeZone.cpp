/*
 * Checks how LocalTimeZone::nameOfLink turns a localtime link into a zone name. For each row the
 * test builds a small zoneinfo tree in a temporary folder, makes the link (or a plain file) and
 * compares the result. The name is the part of the target below the zoneinfo folder, and an empty
 * string is the answer wherever no name may be used.
 */
#include "platform/core/LocalTimeZone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The system zone's name is read from the localtime link only when every reader would take it the same
// way; anything else leaves TZ unset.
class TestLocalTimeZone : public QObject
{
    Q_OBJECT

private slots:
    void nameOfLink_data();
    void nameOfLink();
};

void TestLocalTimeZone::nameOfLink_data()
{
    QTest::addColumn<QString>("target"); // relative to the test folder; empty: a plain file, no link
    QTest::addColumn<QString>("expected");

    QTest::newRow("zone in a region") << "zoneinfo/Europe/Paris"
                                      << "Europe/Paris";
    QTest::newRow("zone of three parts") << "zoneinfo/America/Argentina/Buenos_Aires"
                                         << "America/Argentina/Buenos_Aires";
    QTest::newRow("zone with a sign") << "zoneinfo/Etc/GMT+5"
                                      << "Etc/GMT+5";
    // The link lies in t, so this path climbs to the parent and comes back down.
    QTest::newRow("through a relative link") << "../t/zoneinfo/Europe/Paris"
                                             << "Europe/Paris";
    QTest::newRow("posix variant") << "zoneinfo/posix/Europe/Paris"
                                   << "";
    QTest::newRow("outside the zoneinfo folder") << "elsewhere/Europe/Paris"
                                                 << "";
    QTest::newRow("the folder itself") << "zoneinfo"
                                       << "";
    // This zone is left out of the files created below, so the link leads nowhere. The posix and
    // elsewhere targets do exist, so their empty results don't come from a missing file.
    QTest::newRow("dangling") << "zoneinfo/Mars/Olympus"
                              << "";
    QTest::newRow("not a link") << ""
                                << "";
}

void TestLocalTimeZone::nameOfLink()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("t")));
    const QDir t(root.filePath(QStringLiteral("t")));
    for (const char* zone : {"zoneinfo/Europe/Paris", "zoneinfo/America/Argentina/Buenos_Aires",
                             "zoneinfo/Etc/GMT+5", "zoneinfo/posix/Europe/Paris", "elsewhere/Europe/Paris"}) {
        const QString path = t.filePath(QString::fromLatin1(zone));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("TZif");
    }
    const QString link = t.filePath(QStringLiteral("localtime"));
    if (target.isEmpty()) {
        QFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("TZif");
    } else {
        // A target starting with .. is stored in the link as it stands, to be resolved from the
        // link's own folder; the others become absolute.
        const QString absolute = target.startsWith(QLatin1String("..")) ? target : t.filePath(target);
        QVERIFY(QFile::link(absolute, link));
    }
    QCOMPARE(LocalTimeZone::nameOfLink(link, t.filePath(QStringLiteral("zoneinfo"))), expected);
}

QTEST_GUILESS_MAIN(TestLocalTimeZone)
#include "tst_LocalTimeZone.moc"
