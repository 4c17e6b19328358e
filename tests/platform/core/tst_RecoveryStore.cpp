// What the safety of documents rests on below the windows: a file's identity (size, time, content hash)
// and how the file on disk compares with it, and the recovery store's sessions — copies written and
// replaced whole, a live session never offered, an ended one offered with its description, discarded
// or moved into the session that restores it, and session folders that go when empty.
#include "platform/core/FileIdentity.h"
#include "platform/core/RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// True means that every byte was accepted. The file is closed as the QFile goes out of scope, so a
// reader opened afterwards sees the content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A file that can't be opened reads as empty, so the tests compare with content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RecoveryInfo sampleInfo(const QString& original)
{
    RecoveryInfo info;
    info.typeName = QStringLiteral("Pelion Document");
    info.originalFile = original;
    info.displayName = QFileInfo(original).fileName();
    info.identifier = QStringLiteral("CF-0042");
    // Reads the original at the moment of the call, so a test has to write that file first and
    // leave it alone if it later compares identities.
    info.originalIdentity = FileIdentity::ofContent(original, readFile(original));
    return info;
}

} // namespace

class TestRecoveryStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void diskStateAgainstIdentity_data();
    void diskStateAgainstIdentity();
    void identityRoundTripsThroughJson();
    void liveSessionIsNeverOffered();
    void endedSessionIsOfferedWithItsDescription();
    void discardAndAdopt();
    void copiesOfAKilledProcessAreOffered();
    void removingTheLastCopyRemovesTheSession();
    void defaultFolderFollowsXdgStateHome();

private:
    // Shared by all tests and removed with the object. Each test uses its own file and folder
    // names in it, so the sessions of one are not found by another.
    QTemporaryDir m_dir;
};

void TestRecoveryStore::initTestCase()
{
    // Points the writable QStandardPaths locations at test folders instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// remove takes precedence over touch, and after is written only when both are false. The expected
// state travels as an int, which spares registering the enum as a metatype.
void TestRecoveryStore::diskStateAgainstIdentity_data()
{
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("touch");
    QTest::addColumn<int>("expected");
    const QByteArray original = QByteArrayLiteral("TESTDOC\nfirst version");
    // The file is written again with equal bytes, so even a new modification time must leave it
    // Same.
    QTest::newRow("untouched") << original << false << false << int(FileIdentity::DiskState::Same);
    QTest::newRow("only its time changed") << original << false << true << int(FileIdentity::DiskState::Same);
    // Same size and, at the clock's resolution, possibly the same time: only the hash tells.
    QTest::newRow("same size, other content") << QByteArrayLiteral("TESTDOC\nfirst VERSION") << false << false
                                              << int(FileIdentity::DiskState::Changed);
    QTest::newRow("longer") << original + "!" << false << false << int(FileIdentity::DiskState::Changed);
    QTest::newRow("removed") << QByteArray() << true << false << int(FileIdentity::DiskState::Missing);
}

void TestRecoveryStore::diskStateAgainstIdentity()
{
    QFETCH(QByteArray, after);
    QFETCH(bool, remove);
    QFETCH(bool, touch);
    QFETCH(int, expected);
    const QString path = m_dir.filePath(QStringLiteral("identity.pelion"));
    const QByteArray original = QByteArrayLiteral("TESTDOC\nfirst version");
    QVERIFY(writeFile(path, original));
    const FileIdentity known = FileIdentity::ofContent(path, original);
    QVERIFY(!known.isNull());
    QCOMPARE(known.size(), original.size());
    QVERIFY(known.modificationTimeNs() > 0);
    QCOMPARE(FileIdentity::compare(path, known), FileIdentity::DiskState::Same);

    if (remove) {
        QVERIFY(QFile::remove(path));
    } else if (touch) {
        // setFileTime needs an open file, and ReadWrite opens it without truncating. An hour ahead
        // differs from the stored time at any clock resolution.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600),
                                 QFileDevice::FileModificationTime));
    } else {
        QVERIFY(writeFile(path, after));
    }
    QCOMPARE(int(FileIdentity::compare(path, known)), expected);
    // Nothing known about a file that exists means it cannot be taken for the one read.
    if (!remove)
        QCOMPARE(FileIdentity::compare(path, FileIdentity()), FileIdentity::DiskState::Changed);
}

void TestRecoveryStore::identityRoundTripsThroughJson()
{
    const QString path = m_dir.filePath(QStringLiteral("json.pelion"));
    QVERIFY(writeFile(path, "content"));
    const FileIdentity identity = FileIdentity::ofContent(path, "content");
    QCOMPARE(FileIdentity::fromJson(identity.toJson()), identity);
    QJsonObject damaged = identity.toJson();
    // Four hex digits are 2 bytes where a SHA-256 hash has 32. A damaged hash must make the whole
    // identity null instead of leaving one that only matches by size and time.
    damaged.insert(QStringLiteral("sha256"), QStringLiteral("12ab"));
    QVERIFY(FileIdentity::fromJson(damaged).isNull());
    QVERIFY(FileIdentity::fromJson({}).isNull());
}

void TestRecoveryStore::liveSessionIsNeverOffered()
{
    const QString folder = m_dir.filePath(QStringLiteral("live"));
    const QString original = m_dir.filePath(QStringLiteral("live.pelion"));
    QVERIFY(writeFile(original, "on disk"));
    RecoveryStore writer(folder);
    // The session folder comes with the first copy, not with the store.
    QVERIFY(writer.sessionPath().isEmpty());
    const int key = writer.newKey();
    QString error;
    QVERIFY2(writer.writeCopy(key, "edited 1", QStringLiteral("pelion"), sampleInfo(original), &error),
             qPrintable(error));
    // The same key again replaces the copy, so a document keeps one copy however often it is
    // saved.
    QVERIFY2(writer.writeCopy(key, "edited 2", QStringLiteral("pelion"), sampleInfo(original), &error),
             qPrintable(error));
    QCOMPARE(readFile(writer.copyPath(key)), QByteArray("edited 2"));
    QVERIFY(writer.copyPath(key).startsWith(folder + QLatin1Char('/')));
    // Patient data: the folders are the user's alone.
    QCOMPARE(QFileInfo(writer.sessionPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileDevice::Permissions());
    // The autosave writes a copy, never the document's own file.
    QCOMPARE(readFile(original), QByteArray("on disk"));

    // writer is still alive, so its session counts as running for a second store on the same
    // folder. Looking must not remove the copy either.
    RecoveryStore other(folder);
    QVERIFY(other.abandonedCopies().isEmpty());
    QVERIFY(QFileInfo::exists(writer.copyPath(key)));
}

void TestRecoveryStore::endedSessionIsOfferedWithItsDescription()
{
    const QString folder = m_dir.filePath(QStringLiteral("ended"));
    const QString original = m_dir.filePath(QStringLiteral("ended.pelion"));
    QVERIFY(writeFile(original, "on disk"));
    QString session;
    {
        // The block ends the writer's life, and with it the session. The path is kept outside so
        // that the folder can be checked afterwards.
        RecoveryStore writer(folder);
        QVERIFY(writer.writeCopy(writer.newKey(), "edited", QStringLiteral("pelion"), sampleInfo(original)));
        session = writer.sessionPath();
    }
    // An ended session keeps what it held.
    QVERIFY(QFileInfo::exists(session));

    RecoveryStore finder(folder);
    // Looking also claims: finder holds the ended session until releaseAbandoned, which is what
    // hides it from second below.
    const QList<RecoveryCopy> copies = finder.abandonedCopies();
    QCOMPARE(copies.size(), 1);
    const RecoveryCopy& copy = copies.first();
    QCOMPARE(readFile(copy.copyPath), QByteArray("edited"));
    QCOMPARE(copy.info.typeName, QStringLiteral("Pelion Document"));
    QCOMPARE(copy.info.originalFile, original);
    QCOMPARE(copy.info.identifier, QStringLiteral("CF-0042"));
    // The original wasn't touched since the copy was written, so an identity taken now must equal
    // the stored one.
    QCOMPARE(copy.info.originalIdentity, FileIdentity::ofContent(original, "on disk"));
    QVERIFY(qAbs(copy.savedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // While one start looks at them, another start does not offer them too.
    RecoveryStore second(folder);
    QVERIFY(second.abandonedCopies().isEmpty());
    finder.releaseAbandoned();
    QCOMPARE(second.abandonedCopies().size(), 1);
}

void TestRecoveryStore::discardAndAdopt()
{
    const QString folder = m_dir.filePath(QStringLiteral("resolve"));
    const QString original = m_dir.filePath(QStringLiteral("resolve.pelion"));
    QVERIFY(writeFile(original, "on disk"));
    QString endedSession;
    {
        RecoveryStore writer(folder);
        QVERIFY(writer.writeCopy(writer.newKey(), "first", QStringLiteral("pelion"), sampleInfo(original)));
        QVERIFY(writer.writeCopy(writer.newKey(), "second", QStringLiteral("pelion"), sampleInfo(original)));
        endedSession = writer.sessionPath();
    }
    {
        RecoveryStore restorer(folder);
        const QList<RecoveryCopy> copies = restorer.abandonedCopies();
        QCOMPARE(copies.size(), 2);
        // The order of the copies isn't relied on, so each is found by its content.
        const auto first = std::find_if(copies.cbegin(), copies.cend(), [](const RecoveryCopy& c) {
            return readFile(c.copyPath) == "first";
        });
        const auto second = std::find_if(copies.cbegin(), copies.cend(), [](const RecoveryCopy& c) {
            return readFile(c.copyPath) == "second";
        });
        QVERIFY(first != copies.cend() && second != copies.cend());
        // discard removes one copy and leaves its neighbour in the same session, which adopt then
        // moves under a key of the restorer's own. The ended session is empty only after both.
        restorer.discard(*first);
        QVERIFY(!QFileInfo::exists(first->copyPath));
        const int key = restorer.newKey();
        QVERIFY(restorer.adopt(*second, key));
        QVERIFY(!QFileInfo::exists(second->copyPath));
        QCOMPARE(readFile(restorer.copyPath(key)), QByteArray("second"));
        // The ended folder is checked after the release, while restorer is still alive, so its
        // removal doesn't depend on the destructor.
        restorer.releaseAbandoned();
        // Nothing was left in the ended session, so it is gone.
        QVERIFY(!QFileInfo::exists(endedSession));
    }
    // The adopted copy is now the restorer's, left behind by it in turn.
    RecoveryStore next(folder);
    // The restorer's session ended with the block and holds one copy. The identifier checked below
    // shows that the description moved along with the bytes.
    const QList<RecoveryCopy> left = next.abandonedCopies();
    QCOMPARE(left.size(), 1);
    QCOMPARE(readFile(left.first().copyPath), QByteArray("second"));
    QCOMPARE(left.first().info.identifier, QStringLiteral("CF-0042"));
}

void TestRecoveryStore::copiesOfAKilledProcessAreOffered()
{
    // A real process takes a session's lock and is killed: the kernel releases the lock, and the
    // session counts as ended. The shell opens the lock file, flock(1) locks it, and the shell becomes
    // the sleep that keeps it open.
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        QSKIP("flock(1) is not installed");
    const QString folder = m_dir.filePath(QStringLiteral("killed"));
    const QString original = m_dir.filePath(QStringLiteral("killed.pelion"));
    QVERIFY(writeFile(original, "on disk"));
    QString session;
    {
        RecoveryStore writer(folder);
        QVERIFY(writer.writeCopy(writer.newKey(), "edited", QStringLiteral("pelion"), sampleInfo(original)));
        session = writer.sessionPath();
    }
    QProcess holder;
    holder.setProgram(QStringLiteral("/bin/sh"));
    // sh becomes $0 and the lock file $1. The lock belongs to the open file behind descriptor 9,
    // so it outlives the flock command and passes to sleep through exec. -n fails at once instead
    // of waiting, and locked is printed only after the lock is held.
    holder.setArguments({QStringLiteral("-c"),
                         QStringLiteral("exec 9>\"$1\" && flock -n 9 && echo locked && exec sleep 600"),
                         QStringLiteral("sh"), QDir(session).filePath(QStringLiteral("lock"))});
    holder.start();
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    {
        // A block of its own, so that this finder and whatever it holds are gone before the second
        // look.
        RecoveryStore finder(folder);
        QVERIFY(finder.abandonedCopies().isEmpty());
    }
    holder.kill();
    // The kernel drops the lock as the process dies, so the look below has to wait for its end.
    QVERIFY(holder.waitForFinished(10000));
    RecoveryStore finder(folder);
    QCOMPARE(finder.abandonedCopies().size(), 1);
}

void TestRecoveryStore::removingTheLastCopyRemovesTheSession()
{
    const QString folder = m_dir.filePath(QStringLiteral("remove"));
    const QString original = m_dir.filePath(QStringLiteral("remove.pelion"));
    QVERIFY(writeFile(original, "on disk"));
    RecoveryStore store(folder);
    const int a = store.newKey();
    const int b = store.newKey();
    QVERIFY(store.writeCopy(a, "a", QStringLiteral("pelion"), sampleInfo(original)));
    QVERIFY(store.writeCopy(b, "b", QStringLiteral("pelion"), sampleInfo(original)));
    const QString session = store.sessionPath();
    // One copy is left, so the session has to stay; it goes with the second removal.
    store.removeCopy(a);
    QVERIFY(!store.hasCopy(a));
    QVERIFY(store.hasCopy(b));
    QVERIFY(QFileInfo::exists(session));
    store.removeCopy(b);
    QVERIFY(!QFileInfo::exists(session));
    // Hidden entries count as well, so a leftover lock or temporary file would show here.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // A later edit starts a new session.
    QVERIFY(store.writeCopy(a, "again", QStringLiteral("pelion"), sampleInfo(original)));
    QCOMPARE(readFile(store.copyPath(a)), QByteArray("again"));
}

void TestRecoveryStore::defaultFolderFollowsXdgStateHome()
{
    QCoreApplication::setApplicationName(QStringLiteral("Pelion"));
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
    QCOMPARE(RecoveryStore::defaultFolder(), m_dir.filePath(QStringLiteral("state/pelion")));
    // A relative value is not a state folder (the base directory specification ignores it).
    qputenv("XDG_STATE_HOME", "relative/state");
    // Asked again after the variable changed: the result has to follow the environment, not an
    // earlier answer.
    QVERIFY(QDir::isAbsolutePath(RecoveryStore::defaultFolder()));
    QVERIFY(!RecoveryStore::defaultFolder().contains(QStringLiteral("relative/state")));
    qputenv("XDG_STATE_HOME", saved);
}

QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "tst_RecoveryStore.moc"
