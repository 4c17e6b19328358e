/*
 * Keeps copies of edited documents on disk, where a later process can find them, as pairs of a
 * content file and a JSON description in a locked session folder. Writing goes through
 * ensureSession, which makes and locks the folder when there is none. At the next start
 * abandonedCopies takes the locks of ended sessions and lists their copies; discard or adopt then
 * deals with a copy, and releaseAbandoned gives the locks back, so it comes last. The descriptions
 * on disk are the record of what exists: a session without a .json file counts as empty and is
 * removed.
 */
#include "platform/core/RecoveryStore.h"

#include "platform/core/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("lock");
const QString kDescriptionSuffix = QStringLiteral(".json");
const QString kNewSessionPrefix = QStringLiteral(".new-");

QString systemError()
{
    // errno holds the reason of the latest failed call, so this has to run before other system
    // calls can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool makePrivateFolder(const QString& path, QString* error)
{
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QCoreApplication::translate("RecoveryStore", "The folder %1 could not be created.")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // mkpath also succeeds for a folder that already exists, so its permissions are narrowed here
    // too. The result is not checked: a folder whose mode cannot be changed is still used.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Opens (creating it when asked) and locks a session's lock file without waiting. -1 when the file
// cannot be opened or another process holds the lock.
int lockSession(const QString& lockPath, bool create)
{
    // O_CLOEXEC matters for the lock: a program started from this process would otherwise inherit
    // the descriptor and keep the session locked after this process has ended.
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(lockPath).constData(), flags, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The lock lasts as long as this descriptor stays open, so the caller keeps it and closes it
    // to unlock.
    return fd;
}

// Removes a session folder whose lock this process holds: its files, the lock last, then the folder.
void removeSession(const QString& sessionPath)
{
    QDir session(sessionPath);
    for (const QString& name : session.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != kLockName)
            session.remove(name);
    }
    session.remove(kLockName);
    // rmdir deletes an empty folder only; a subfolder inside, which the loop above does not list,
    // makes it fail and the session folder stays.
    QDir().rmdir(sessionPath);
}

bool writeWhole(const QString& path, const QByteArray& content, QString* error)
{
    QString reason;
    if (SafeFileWriter::writeFile(path, content, &reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

QString copyNameFromDescription(const QJsonObject& description)
{
    // Only a plain name inside the session folder counts: a description never points elsewhere.
    const QString name = description.value(QStringLiteral("copy")).toString();
    // Refusing a leading dot rules out ".." as well as hidden files, and refusing a slash rules
    // out "../3.doc" and absolute paths. A missing or non-string entry arrives here as an empty
    // name.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    return name;
}

} // namespace

RecoveryStore::RecoveryStore(const QString& folder) : m_folder(QDir::cleanPath(folder)) {}

RecoveryStore::~RecoveryStore()
{
    releaseAbandoned();
    if (m_lockFd >= 0) {
        // Remaining descriptions mean copies to keep: the folder and its lock file then stay, and
        // closing the descriptor unlocks them, which makes this an ended session for the next
        // abandonedCopies.
        if (QDir(m_sessionPath).entryList({QStringLiteral("*") + kDescriptionSuffix}, QDir::Files).isEmpty())
            removeSession(m_sessionPath);
        ::close(m_lockFd);
    }
}

QString RecoveryStore::defaultFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return QDir(state).filePath(QCoreApplication::applicationName().toLower());
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/recovery");
}

// Keys count up from 1 and become file names, so key 3 has 3.json as its description. Other
// processes may use the same numbers, since their files lie in other session folders.
int RecoveryStore::newKey()
{
    return m_nextKey++;
}

bool RecoveryStore::ensureSession(QString* error)
{
    // The folder is looked for again at every call, because an open lock descriptor remains valid
    // even after its file has been deleted.
    if (m_lockFd >= 0 && QFileInfo::exists(m_sessionPath))
        return true;
    if (m_lockFd >= 0) {
        // Someone removed the folder under us; start a new one.
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    if (!makePrivateFolder(m_folder, error))
        return false;
    // The session is made under a hidden name and locked before it gets its real name, so that a
    // process looking for ended sessions never sees it unlocked.
    const QString name = QStringLiteral("%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // For process 4711 and the random number 0x1a2b the name is 4711-00001a2b, and
    // .new-4711-00001a2b until it is locked.
    const QString hidden = QDir(m_folder).filePath(kNewSessionPrefix + name);
    const QString named = QDir(m_folder).filePath(name);
    // Unlike mkpath, mkdir fails when the name exists, so a folder made by someone else is not
    // taken over, and the mode is private from the start.
    if (::mkdir(QFile::encodeName(hidden).constData(), 0700) != 0) {
        if (error)
            *error = systemError();
        return false;
    }
    const int fd = lockSession(QDir(hidden).filePath(kLockName), true);
    // The lock belongs to the open file and not to its path, so it survives the renaming of the
    // folder around it.
    if (fd < 0 ||
        ::rename(QFile::encodeName(hidden).constData(), QFile::encodeName(named).constData()) != 0) {
        // The reason is read before the cleanup below, whose own calls may change errno.
        if (error)
            *error = systemError();
        if (fd >= 0)
            ::close(fd);
        removeSession(hidden);
        return false;
    }
    m_lockFd = fd;
    m_sessionPath = named;
    return true;
}

QString RecoveryStore::descriptionPath(int key) const
{
    return QDir(m_sessionPath).filePath(QString::number(key) + kDescriptionSuffix);
}

bool RecoveryStore::writeCopy(int key, const QByteArray& content, const QString& extension,
                              const RecoveryInfo& info, QString* error)
{
    if (!ensureSession(error))
        return false;
    // Key 3 with the extension "doc" gives 3.doc, and without an extension just 3.
    const QString copyName =
        extension.isEmpty() ? QString::number(key) : QStringLiteral("%1.%2").arg(key).arg(extension);
    QJsonObject description{
        {QStringLiteral("copy"), copyName},
        {QStringLiteral("type"), info.typeName},
        {QStringLiteral("original"), info.originalFile},
        {QStringLiteral("name"), info.displayName},
        {QStringLiteral("identifier"), info.identifier},
        {QStringLiteral("saved"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()}};
    if (!info.originalIdentity.isNull())
        description.insert(QStringLiteral("original-identity"), info.originalIdentity.toJson());
    // An earlier copy under another name (the type's extension changed) goes once the new one is in.
    const QString earlier = copyPath(key);
    if (!writeWhole(descriptionPath(key), QJsonDocument(description).toJson(), error) ||
        !writeWhole(QDir(m_sessionPath).filePath(copyName), content, error))
        return false;
    // The earlier name had to be read before the new description replaced the old one, since
    // copyPath goes by the description on disk. When key 3 changes from 3.doc to 3.odt, 3.doc is
    // removed here; with the same name the content has already been replaced in place.
    if (!earlier.isEmpty() && QFileInfo(earlier).fileName() != copyName)
        QFile::remove(earlier);
    return true;
}

bool RecoveryStore::hasCopy(int key) const
{
    return !copyPath(key).isEmpty();
}

// Nothing is remembered in memory: the name is read from the description each time. A missing or
// unreadable description, a name that is not plain and a copy that is not there all give an empty
// path.
QString RecoveryStore::copyPath(int key) const
{
    if (m_sessionPath.isEmpty())
        return {};
    QFile file(descriptionPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString name = copyNameFromDescription(QJsonDocument::fromJson(file.readAll()).object());
    const QString path = QDir(m_sessionPath).filePath(name);
    return !name.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

void RecoveryStore::removeCopy(int key)
{
    if (m_sessionPath.isEmpty())
        return;
    // The copy goes before its description, which is what leads to it; the other way round
    // copyPath could no longer find the file.
    if (const QString copy = copyPath(key); !copy.isEmpty())
        QFile::remove(copy);
    QFile::remove(descriptionPath(key));
    if (m_lockFd >= 0 &&
        QDir(m_sessionPath).entryList({QStringLiteral("*") + kDescriptionSuffix}, QDir::Files).isEmpty()) {
        removeSession(m_sessionPath);
        ::close(m_lockFd);
        m_lockFd = -1;
        // With the path empty and the descriptor at -1, the next writeCopy starts a new session
        // folder.
        m_sessionPath.clear();
    }
}

// Every folder in m_folder is taken for a session, and one without usable descriptions loses its
// files, so the store needs m_folder to itself. A second call skips the sessions already claimed
// and lists just those found since.
QList<RecoveryCopy> RecoveryStore::abandonedCopies()
{
    QList<RecoveryCopy> copies;
    const QDir root(m_folder);
    const QStringList sessions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : sessions) {
        const QString sessionPath = root.filePath(name);
        // Both paths are built by filePath from the same m_folder, so comparing them as text is
        // enough.
        if (sessionPath == m_sessionPath ||
            std::any_of(m_claimed.cbegin(), m_claimed.cend(),
                        [&](const auto& claimed) { return claimed.first == sessionPath; }))
            continue;
        // The lock file is created when missing, so that a session without one can still be
        // claimed or cleared away.
        const int fd = lockSession(QDir(sessionPath).filePath(kLockName), true);
        if (fd < 0)
            continue; // its process is still running
        if (name.startsWith(kNewSessionPrefix)) {
            // A start-up that ended before its session got its name: nothing can be in it.
            removeSession(sessionPath);
            ::close(fd);
            continue;
        }
        QDir session(sessionPath);
        bool found = false;
        for (const QString& descriptionName :
             session.entryList({QStringLiteral("*") + kDescriptionSuffix}, QDir::Files)) {
            QFile file(session.filePath(descriptionName));
            const QJsonObject description = file.open(QIODevice::ReadOnly)
                                                ? QJsonDocument::fromJson(file.readAll()).object()
                                                : QJsonObject();
            file.close();
            const QString copyName = copyNameFromDescription(description);
            if (copyName.isEmpty() || !session.exists(copyName)) {
                // A description whose copy was never written describes nothing.
                session.remove(descriptionName);
                continue;
            }
            RecoveryCopy copy;
            copy.copyPath = session.filePath(copyName);
            copy.sessionPath = sessionPath;
            copy.info.typeName = description.value(QStringLiteral("type")).toString();
            copy.info.originalFile = description.value(QStringLiteral("original")).toString();
            copy.info.displayName = description.value(QStringLiteral("name")).toString();
            copy.info.identifier = description.value(QStringLiteral("identifier")).toString();
            copy.info.originalIdentity =
                FileIdentity::fromJson(description.value(QStringLiteral("original-identity")).toObject());
            copy.savedAt = QDateTime::fromString(description.value(QStringLiteral("saved")).toString(),
                                                 Qt::ISODateWithMs);
            // Without a readable time in the description the file's own modification time stands
            // in, so that the sort below has a date to compare.
            if (!copy.savedAt.isValid())
                copy.savedAt = QFileInfo(copy.copyPath).lastModified().toUTC();
            copies.append(copy);
            found = true;
        }
        if (found) {
            // The descriptor stays open in m_claimed, and with it the lock, until
            // releaseAbandoned.
            m_claimed.append({sessionPath, fd});
        } else {
            removeSession(sessionPath);
            ::close(fd);
        }
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.savedAt < b.savedAt; });
    return copies;
}

// The description is found by exchanging the suffix, 3.doc to 3.json, which relies on a copy being
// named by its key and a single suffix. The session folder stays until releaseAbandoned, even when
// this was its last copy.
void RecoveryStore::discard(const RecoveryCopy& copy)
{
    const QFileInfo file(copy.copyPath);
    QFile::remove(copy.copyPath);
    QFile::remove(file.dir().filePath(file.completeBaseName() + kDescriptionSuffix));
}

// The copy gets a key of this store because its old number may be in use here: 3.doc adopted as
// key 5 becomes 5.doc with 5.json. It must still be claimed, so this comes before
// releaseAbandoned.
bool RecoveryStore::adopt(const RecoveryCopy& copy, int key, QString* error)
{
    if (!ensureSession(error))
        return false;
    const QFileInfo from(copy.copyPath);
    const QString description = from.dir().filePath(from.completeBaseName() + kDescriptionSuffix);
    const QString copyName =
        from.suffix().isEmpty() ? QString::number(key) : QStringLiteral("%1.%2").arg(key).arg(from.suffix());
    const QString to = QDir(m_sessionPath).filePath(copyName);
    // The new description comes first: until the copy has moved, it points at nothing and the old one
    // still describes the copy where it lies.
    QFile file(description);
    QJsonObject object =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    file.close();
    // The other entries are carried over unchanged, so the time saved and the original file remain
    // those of the ended session.
    object.insert(QStringLiteral("copy"), copyName);
    if (!writeWhole(descriptionPath(key), QJsonDocument(object).toJson(), error))
        return false;
    if (::rename(QFile::encodeName(copy.copyPath).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = systemError();
        // Taking the new description back leaves the old pair as it was, and the copy can still be
        // adopted or discarded.
        QFile::remove(descriptionPath(key));
        return false;
    }
    // The old description goes last. If the process ends just before this, it names a copy that
    // has moved away, and the next abandonedCopies drops it.
    QFile::remove(description);
    return true;
}

void RecoveryStore::releaseAbandoned()
{
    // Sessions emptied by discard or adopt are removed here. The others are merely unlocked, and
    // from then on another process may claim them, so copies listed earlier should no longer be
    // used.
    for (const auto& [sessionPath, fd] : std::as_const(m_claimed)) {
        if (QDir(sessionPath).entryList({QStringLiteral("*") + kDescriptionSuffix}, QDir::Files).isEmpty())
            removeSession(sessionPath);
        ::close(fd);
    }
    m_claimed.clear();
}
