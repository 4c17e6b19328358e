#include "platform/core/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTokenLength = 6;
constexpr int kCreateAttempts = 100;
constexpr char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kLower[] = "abcdefghijklmnopqrstuvwxyz";
constexpr char kDigits[] = "0123456789";

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool isLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool hasSignature(QStringView token)
{
    if (token.size() != kTokenLength)
        return false;
    bool upper = false, lower = false, digit = false;
    for (const QChar c : token) {
        if (isUpper(c))
            upper = true;
        else if (isLower(c))
            lower = true;
        else if (isDigit(c))
            digit = true;
        else
            return false;
    }
    return upper && lower && digit;
}

// The random part of a temporary name: six letters and digits with at least one capital, one small letter
// and one digit. That signature tells this writer's leftovers apart from a file a user named alike
// (".doc.pelion.backup" has none, ".doc.pelion.201224" no letter).
QString randomToken()
{
    QRandomGenerator* random = QRandomGenerator::system();
    const QByteArray all = QByteArray(kUpper) + kLower + kDigits;
    QString token(kTokenLength, QLatin1Char('x'));
    do {
        for (int i = 0; i < kTokenLength; ++i)
            token[i] = QLatin1Char(all.at(random->bounded(int(all.size()))));
    } while (!hasSignature(token));
    return token;
}

void syncFolder(const QString& folder)
{
    // Makes the rename itself durable; the file is in place either way, so a failure here changes nothing.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

bool isUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

} // namespace

SafeFileWriter::SafeFileWriter(const QString& path, Mode mode, QObject* parent)
    : QIODevice(parent), m_path(path), m_mode(mode)
{
}

SafeFileWriter::~SafeFileWriter()
{
    if (!isCommitted())
        discard();
}

void SafeFileWriter::setNumbering(Numbering numbering, int maximumNumber)
{
    m_numbering = std::move(numbering);
    m_maximumNumber = maximumNumber;
}

QString SafeFileWriter::numberedFileName(const QString& fileName, int number)
{
    if (number <= 1)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("%1 %2").arg(fileName).arg(number);
    return QStringLiteral("%1 %2%3").arg(fileName.left(dot)).arg(number).arg(fileName.mid(dot));
}

bool SafeFileWriter::isTemporaryNameFor(const QString& fileName, const QString& targetFileName)
{
    const qsizetype prefix = targetFileName.size() + 2;
    return fileName.size() == prefix + kTokenLength && fileName.startsWith(QLatin1Char('.')) &&
           QStringView(fileName).mid(1, targetFileName.size()) == targetFileName &&
           fileName.at(prefix - 1) == QLatin1Char('.') && hasSignature(QStringView(fileName).mid(prefix));
}

bool SafeFileWriter::fail(int error)
{
    return failWith(error, systemMessage(error));
}

bool SafeFileWriter::failWith(int error, const QString& message)
{
    m_errorNumber = error;
    setErrorString(message);
    return false;
}

bool SafeFileWriter::open(OpenMode mode)
{
    if (isOpen() || m_fd >= 0 || m_done)
        return failWith(EBUSY, QCoreApplication::translate("SafeFileWriter", "The file is already open."));
    if ((mode & ReadOnly) || (mode & Append)) {
        return failWith(EINVAL, QCoreApplication::translate("SafeFileWriter",
                                                            "The file can only be written from the start."));
    }
    m_errorNumber = 0;
    m_writeFailed = false;
    m_synced = false;
    const QFileInfo given(m_path);
    if (given.fileName().isEmpty())
        return fail(EISDIR);
    QFileInfo target = given;
    // The file a symbolic link points to is the one replaced; the link itself stays. A name to claim is
    // taken by a link like by any file.
    if (m_mode == Mode::Replace && given.isSymLink()) {
        const QString resolved = given.canonicalFilePath();
        target = QFileInfo(resolved.isEmpty() ? given.symLinkTarget() : resolved);
    }
    m_target = target.absoluteFilePath();
    m_folder = target.absolutePath();

    // Before writing, so that the room they took is free again.
    if (m_mode == Mode::Replace)
        removeLeftovers();

    const QString name = target.fileName();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString temporary = m_folder + QStringLiteral("/.") + name + QLatin1Char('.') + randomToken();
        const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              m_ownerOnly ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        // Held until the file is done, so that no other writer takes it for a leftover; a file that such a
        // writer removed before the lock was taken is given up and another one made.
        struct stat status;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &status) != 0 || status.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temporary = temporary;
        break;
    }
    if (m_fd < 0)
        return fail(EEXIST);

    // A replaced file keeps its permissions (and its group, where this user may set it).
    struct stat old;
    if (m_mode == Mode::Replace && !m_ownerOnly && ::stat(encoded(m_target).constData(), &old) == 0 &&
        S_ISREG(old.st_mode)) {
        ::fchmod(m_fd, old.st_mode & 07777);
        if (::fchown(m_fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not a member of that group: the file gets this user's group, like any new file.
        }
    }
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFileWriter::readData(char*, qint64)
{
    return -1;
}

qint64 SafeFileWriter::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_writeFailed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nothing written without an error is a full device all the same.
            m_writeFailed = true;
            fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool SafeFileWriter::sync()
{
    if (m_fd < 0) {
        if (m_errorNumber == 0)
            failWith(EBADF, QCoreApplication::translate("SafeFileWriter", "The file is not open."));
        return false;
    }
    if (m_writeFailed)
        return false;
    if (!m_synced) {
        if (::fdatasync(m_fd) != 0)
            return fail(errno);
        m_synced = true;
    }
    return true;
}

void SafeFileWriter::startWriteback()
{
    if (m_fd >= 0 && !m_writeFailed)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool SafeFileWriter::syncToDisk()
{
    if (sync())
        return true;
    // A second fdatasync after a failed one may report success for data that never reached the disk.
    m_writeFailed = true;
    return false;
}

void SafeFileWriter::removeTemporary()
{
    if (m_fd >= 0) {
        // Removed while still locked, so that no other writer mistakes it for a leftover in between.
        if (m_claim == Claim::None)
            ::unlink(encoded(m_temporary).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
    if (isOpen())
        QIODevice::close();
}

void SafeFileWriter::finish()
{
    // The data is in place under its name; a temporary name still linked to it goes.
    if (m_claim == Claim::Linked)
        ::unlink(encoded(m_temporary).constData());
    m_done = true;
    removeTemporary();
    m_claim = Claim::None;
}

void SafeFileWriter::discard()
{
    if (m_claim != Claim::None)
        unclaim();
    removeTemporary();
    m_done = true;
}

bool SafeFileWriter::replace()
{
    if (::rename(encoded(m_temporary).constData(), encoded(m_target).constData()) != 0)
        return fail(errno);
    m_claim = Claim::Renamed;
    m_committedPath = m_target;
    finish();
    syncFolder(m_folder);
    return true;
}

bool SafeFileWriter::commit()
{
    return commitAll({this});
}

bool SafeFileWriter::claim(const QString& name, bool* taken)
{
    *taken = false;
    const QString path = m_folder + QLatin1Char('/') + name;
    const QByteArray from = encoded(m_temporary);
    const QByteArray to = encoded(path);
    auto claimed = [&](Claim how) {
        m_claim = how;
        m_committedPath = path;
        return true;
    };
    if (renameNoReplace(from, to) == 0)
        return claimed(Claim::Renamed);
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    if (!isUnsupported(errno))
        return fail(errno);
    // No no-replace rename here: a hard link fails on a taken name just the same.
    if (::link(from.constData(), to.constData()) == 0)
        return claimed(Claim::Linked);
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    if (!isUnsupported(errno))
        return fail(errno);
    // Nor hard links: the name is taken by an empty file of our own, which the finished file then replaces.
    const int placeholder = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (placeholder < 0) {
        if (errno == EEXIST)
            *taken = true;
        else
            fail(errno);
        return false;
    }
    ::close(placeholder);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return fail(error);
    }
    return claimed(Claim::Placeholder);
}

void SafeFileWriter::unclaim()
{
    const QByteArray claimedName = encoded(m_committedPath);
    switch (m_claim) {
    case Claim::None:
        break;
    case Claim::Linked:
        ::unlink(claimedName.constData());
        break;
    case Claim::Renamed:
    case Claim::Placeholder:
        // Back under the temporary name, which nobody else uses; if even that fails the name goes.
        if (::rename(claimedName.constData(), encoded(m_temporary).constData()) != 0)
            ::unlink(claimedName.constData());
        break;
    }
    m_claim = Claim::None;
    m_committedPath.clear();
}

bool SafeFileWriter::claimTogether(const QList<SafeFileWriter*>& writers)
{
    const Numbering& given = writers.constFirst()->m_numbering;
    const Numbering name = given ? given : Numbering(&SafeFileWriter::numberedFileName);
    auto unclaimAll = [&] {
        for (SafeFileWriter* writer : writers) {
            if (writer->m_claim != Claim::None)
                writer->unclaim();
        }
    };
    const int maximum = writers.constFirst()->m_maximumNumber;
    for (int number = 1; number <= maximum; ++number) {
        bool allClaimed = true;
        for (SafeFileWriter* writer : writers) {
            bool taken = false;
            if (writer->claim(name(QFileInfo(writer->m_target).fileName(), number), &taken))
                continue;
            unclaimAll();
            if (!taken)
                return false;
            allClaimed = false;
            break;
        }
        if (allClaimed)
            return true;
    }
    SafeFileWriter* first = writers.constFirst();
    return first->failWith(EEXIST,
                           QCoreApplication::translate("SafeFileWriter", "Every name up to “%1” is taken.")
                               .arg(name(QFileInfo(first->m_target).fileName(), maximum)));
}

bool SafeFileWriter::commitAll(const QList<SafeFileWriter*>& writers)
{
    if (writers.isEmpty())
        return true;
    bool ok = true;
    for (SafeFileWriter* writer : writers)
        ok = ok && writer->sync();
    if (writers.constFirst()->m_mode == Mode::Replace) {
        for (SafeFileWriter* writer : writers)
            ok = ok && writer->replace();
    } else if (ok && claimTogether(writers)) {
        for (SafeFileWriter* writer : writers)
            writer->finish();
        syncFolder(writers.constFirst()->m_folder);
    } else {
        ok = false;
    }
    for (SafeFileWriter* writer : writers) {
        if (!writer->isCommitted())
            writer->discard();
    }
    return ok;
}

bool SafeFileWriter::writeFile(const QString& path, const QByteArray& data, QString* error, Mode mode,
                               QString* committedPath)
{
    SafeFileWriter writer(path, mode);
    const bool ok = writer.open() && writer.write(data) == data.size() && writer.commit();
    if (!ok && error)
        *error = writer.errorString();
    if (ok && committedPath)
        *committedPath = writer.committedPath();
    return ok;
}

void SafeFileWriter::removeLeftovers() const
{
    const QString name = QFileInfo(m_target).fileName();
    const QDir folder(m_folder);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& candidate : entries) {
        if (!isTemporaryNameFor(candidate, name))
            continue;
        const QByteArray path = encoded(folder.filePath(candidate));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat named;
        // Still the same file under that name, a plain file of ours with no other name, and no writer at it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_nlink == 1 && opened.st_uid == ::geteuid() && ::lstat(path.constData(), &named) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlink(path.constData());
        ::close(fd);
    }
}
