/*
 * Records a file's size, modification time and SHA-256 hash, and later tells whether the disk
 * still holds that content. The hash comes from bytes the caller already has, the time from a
 * separate look at the path. Comparison runs from the cheap checks to a full read, and never
 * consults the time.
 */
#include "platform/core/FileIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace {

bool statFile(const QString& path, struct stat* info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

qint64 modificationNs(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

QByteArray hashOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

} // namespace

FileIdentity FileIdentity::ofContent(const QString& path, const QByteArray& content)
{
    FileIdentity identity;
    identity.m_size = content.size();
    identity.m_hash = hashOf(content);
    struct stat info;
    // On failure the time stays 0, but the identity is not null: even empty content has a 32-byte
    // hash.
    if (statFile(path, &info))
        identity.m_modificationTimeNs = modificationNs(info);
    return identity;
}

FileIdentity::DiskState FileIdentity::compare(const QString& path, const FileIdentity& known)
{
    struct stat info;
    // ENOTDIR means a parent in the path is not a directory, so no file can be there; other errors
    // leave that open.
    if (!statFile(path, &info))
        return errno == ENOENT || errno == ENOTDIR ? DiskState::Missing : DiskState::Unreadable;
    if (known.isNull())
        return DiskState::Changed;
    if (qint64(info.st_size) != known.m_size)
        return DiskState::Changed;
    // Equal size and time do not prove equal content (a rewrite within the clock's resolution keeps
    // both), so the content always decides.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DiskState::Unreadable;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error must not pass for a changed file, as the hash would cover only part of it.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return DiskState::Unreadable;
    return hash.result() == known.m_hash ? DiskState::Same : DiskState::Changed;
}

bool FileIdentity::sameContentAs(const FileIdentity& other) const
{
    // Two null identities do not match here, though operator== calls them equal; modification
    // times are ignored.
    return !isNull() && m_size == other.m_size && m_hash == other.m_hash;
}

QJsonObject FileIdentity::toJson() const
{
    if (isNull())
        return {};
    // The numbers go out as strings because a double is exact only up to 2^53, which present-day
    // nanosecond times exceed.
    return {{QStringLiteral("size"), QString::number(m_size)},
            {QStringLiteral("modified-ns"), QString::number(m_modificationTimeNs)},
            {QStringLiteral("sha256"), QString::fromLatin1(m_hash.toHex())}};
}

FileIdentity FileIdentity::fromJson(const QJsonObject& object)
{
    FileIdentity identity;
    bool sizeOk = false;
    bool timeOk = false;
    const qint64 size = object.value(QStringLiteral("size")).toString().toLongLong(&sizeOk);
    const qint64 time = object.value(QStringLiteral("modified-ns")).toString().toLongLong(&timeOk);
    const QByteArray hash = QByteArray::fromHex(object.value(QStringLiteral("sha256")).toString().toLatin1());
    // A missing key reads as an empty string, which fails the number conversion or the hash length
    // check.
    if (!sizeOk || !timeOk || size < 0 || hash.size() != 32)
        return {};
    identity.m_size = size;
    identity.m_modificationTimeNs = time;
    identity.m_hash = hash;
    return identity;
}
