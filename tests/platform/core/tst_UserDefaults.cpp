/*
 * Checks how UserDefaults layers a user's stored settings over values the program registers, and
 * when it touches the settings file. The cases share the standardUserDefaults() object and the one
 * file behind it, so init() has to bring both back to a known state before each case. Most follow
 * the same path: register, set or remove, read back, then synchronize() and look at the file
 * itself through its digest, its inode or a separate QSettings. initTestCase() must come first, as
 * it moves that file to a test location.
 */
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

const QString kExtensionKey = QStringLiteral("DataFile Extension");

QByteArray fileDigest(const QString& path)
{
    // A file that cannot be opened gives an empty array, while even an empty file has a 32-byte
    // digest. Two empty results therefore mean the file was missing both times.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void registeredValueShowsWhenUserHasNone();
    void userValueWinsOverRegistration();
    void registeringAndReadingWriteNothing_data();
    void registeringAndReadingWriteNothing();
    void settingTheValueHeldRewritesNothing();
    void removingUserValueUncoversRegistered();
    void registeringAgainReplaces();
    void stringForKey_data();
    void stringForKey();
    void instancesKeepTheirOwnFiles();

private:
    // Path of the file behind the standard defaults, set once in initTestCase() and then only
    // read.
    QString m_settingsFile;
};

void TestUserDefaults::initTestCase()
{
    // Test mode and both names go into the path, so they have to be set before QSettings is asked
    // for its file name.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PelionTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_UserDefaults"));
    m_settingsFile = QSettings().fileName();
    // init() clears and deletes this file. If the path is not the test one, the failure here keeps
    // QtTest from running any case, and a real user's settings stay untouched.
    QVERIFY2(m_settingsFile.contains(QStringLiteral(".qttest")), qPrintable(m_settingsFile));
}

void TestUserDefaults::init()
{
    // Each case starts from a user who has never run the program.
    QSettings().clear();
    QSettings().sync();
    QFile::remove(m_settingsFile);
    // Registering an invalid value makes the key read as absent again. Only this key is reset;
    // cases that read other registered keys register them first.
    UserDefaults::standardUserDefaults().registerDefaults({{kExtensionKey, QVariant()}});
}

void TestUserDefaults::registeredValueShowsWhenUserHasNone()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QVERIFY(!defaults.objectForKey(kExtensionKey).isValid());
    // A key with no value gives a null string, not merely an empty one.
    QVERIFY(defaults.stringForKey(kExtensionKey).isNull());

    defaults.registerDefaults({{kExtensionKey, QStringLiteral("pelion")}});
    QCOMPARE(defaults.objectForKey(kExtensionKey).toString(), QStringLiteral("pelion"));
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("pelion"));
}

void TestUserDefaults::userValueWinsOverRegistration()
{
    {
        // Left by an earlier session of the user's.
        QSettings earlier;
        earlier.setValue(kExtensionKey, QStringLiteral("brasfield"));
    }
    const QByteArray before = fileDigest(m_settingsFile);
    // Makes sure the file exists; without it, comparing digests would prove nothing.
    QVERIFY(!before.isEmpty());

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{kExtensionKey, QStringLiteral("pelion")}});
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("brasfield"));
    defaults.synchronize();

    // Registering and synchronizing must leave the user's file the same byte for byte; the
    // registered value stays in memory.
    QCOMPARE(fileDigest(m_settingsFile), before);
    QCOMPARE(QSettings().value(kExtensionKey).toString(), QStringLiteral("brasfield"));

    defaults.setObject(QStringLiteral("cf"), kExtensionKey);
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("cf"));
    defaults.synchronize();
    // Opening the file by path shows what really reached the disk.
    QSettings onDisk(m_settingsFile, QSettings::IniFormat);
    QCOMPARE(onDisk.value(kExtensionKey).toString(), QStringLiteral("cf"));
}

void TestUserDefaults::registeringAndReadingWriteNothing_data()
{
    QTest::addColumn<bool>("fileExistsBefore");
    QTest::newRow("no settings file yet") << false;
    QTest::newRow("file with other entries") << true;
}

void TestUserDefaults::registeringAndReadingWriteNothing()
{
    QFETCH(bool, fileExistsBefore);
    if (fileExistsBefore) {
        QSettings earlier;
        earlier.setValue(QStringLiteral("Window Width"), 640);
    }
    // Confirms the starting state, so that the same check after synchronize() shows a change made
    // by UserDefaults and not a leftover.
    QCOMPARE(QFileInfo::exists(m_settingsFile), fileExistsBefore);
    const QByteArray before = fileDigest(m_settingsFile);

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{kExtensionKey, QStringLiteral("pelion")}, {QStringLiteral("Count"), 3}});
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("pelion"));
    QCOMPARE(defaults.objectForKey(QStringLiteral("Count")).toInt(), 3);
    defaults.synchronize();

    QCOMPARE(QFileInfo::exists(m_settingsFile), fileExistsBefore);
    QCOMPARE(fileDigest(m_settingsFile), before);
    QSettings onDisk(m_settingsFile, QSettings::IniFormat);
    QVERIFY(!onDisk.contains(kExtensionKey));
    QVERIFY(!onDisk.contains(QStringLiteral("Count")));
}

void TestUserDefaults::settingTheValueHeldRewritesNothing()
{
    // The settings file is written anew (a new file put in place) whenever it changes.
    auto fileNumber = [this] {
        struct stat info = {};
        return ::stat(QFile::encodeName(m_settingsFile).constData(), &info) == 0 ? info.st_ino : 0;
    };
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("Last Folder");
    defaults.setObject(QStringLiteral("/data/clinic"), key);
    defaults.synchronize();
    const auto written = fileNumber();
    QVERIFY(written != 0);

    // Setting the same value again must not mark anything as changed, so synchronize() has no
    // reason to write.
    defaults.setObject(QStringLiteral("/data/clinic"), key);
    defaults.synchronize();
    QCOMPARE(fileNumber(), written);

    defaults.setObject(QStringLiteral("/data/other clinic"), key);
    defaults.synchronize();
    // The counter-check: a real change does give a new inode, so the equal numbers above mean that
    // nothing was written.
    QVERIFY(fileNumber() != written);
    QCOMPARE(QSettings(m_settingsFile, QSettings::IniFormat).value(key).toString(),
             QStringLiteral("/data/other clinic"));
}

void TestUserDefaults::removingUserValueUncoversRegistered()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{kExtensionKey, QStringLiteral("pelion")}});
    defaults.setObject(QStringLiteral("mine"), kExtensionKey);
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("mine"));

    // Takes away the user's layer only; the registered value below it shows again.
    defaults.removeObjectForKey(kExtensionKey);
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("pelion"));

    // Setting an invalid value removes the user's value as well.
    defaults.setObject(QStringLiteral("mine"), kExtensionKey);
    defaults.setObject(QVariant(), kExtensionKey);
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("pelion"));

    // An empty key must not clear the other entries.
    defaults.setObject(QStringLiteral("mine"), kExtensionKey);
    // In QSettings, removing the empty key removes all entries, so UserDefaults must not pass such
    // a key on.
    defaults.removeObjectForKey(QString());
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("mine"));
}

void TestUserDefaults::registeringAgainReplaces()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{kExtensionKey, QStringLiteral("pelion")}, {QStringLiteral("Other"), 1}});
    defaults.registerDefaults({{kExtensionKey, QStringLiteral("brf")}});
    QCOMPARE(defaults.stringForKey(kExtensionKey), QStringLiteral("brf"));
    // A second registration replaces the keys it names and keeps the rest: Other is still 1.
    QCOMPARE(defaults.objectForKey(QStringLiteral("Other")).toInt(), 1);
}

// Texts and numbers are turned into a string; lists and raw data give a null string, although
// QVariant itself would convert a one-element list or a byte array.
void TestUserDefaults::stringForKey_data()
{
    QTest::addColumn<QVariant>("registered");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QVariant(QStringLiteral("pelion")) << QStringLiteral("pelion");
    QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << QString(QLatin1String(""));
    QTest::newRow("integer") << QVariant(42) << QStringLiteral("42");
    QTest::newRow("real") << QVariant(2.5) << QStringLiteral("2.5");
    // The expected text is 1, where QVariant's own conversion would say true.
    QTest::newRow("boolean") << QVariant(true) << QStringLiteral("1");
    QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a")}) << QString();
    QTest::newRow("data") << QVariant(QByteArray("abc")) << QString();
    QTest::newRow("absent") << QVariant() << QString();
}

void TestUserDefaults::stringForKey()
{
    QFETCH(QVariant, registered);
    QFETCH(QString, expected);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("Typed");
    defaults.registerDefaults({{key, registered}});
    const QString value = defaults.stringForKey(key);
    QCOMPARE(value, expected);
    // QString treats null and empty as equal, so QCOMPARE alone could not tell the "empty text"
    // row from the "absent" one.
    QCOMPARE(value.isNull(), expected.isNull());
}

void TestUserDefaults::instancesKeepTheirOwnFiles()
{
    // Declared before the UserDefaults object, so it is destroyed after it and the directory still
    // exists if that object writes on its way out.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plugin.ini"));
    UserDefaults plugin(path);
    plugin.registerDefaults({{QStringLiteral("linkedBundleIdentifier"), QStringLiteral("org.example.a")}});
    plugin.setObject(QStringLiteral("org.example.b"), QStringLiteral("linkedBundleIdentifier"));
    plugin.synchronize();

    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("linkedBundleIdentifier")).toString(),
             QStringLiteral("org.example.b"));
    // The standard object sees neither the value set nor the one registered on the other instance,
    // so both layers belong to one instance.
    QVERIFY(!UserDefaults::standardUserDefaults()
                 .objectForKey(QStringLiteral("linkedBundleIdentifier"))
                 .isValid());
    // init() removed this file, so its absence shows that nothing written through the other
    // instance ended up there.
    QVERIFY(!QFileInfo::exists(m_settingsFile));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
