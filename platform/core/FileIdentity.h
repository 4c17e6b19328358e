#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// What a document's file was when the program last read or wrote it: its size, its modification time
// and a SHA-256 hash of its content. Before a save replaces the file, the file on disk is compared with
// it, so that a change another program made in the meantime is noticed instead of being overwritten.
// A plain value; a default-constructed identity knows nothing about any file.
class FileIdentity
{
public:
    // How the file on disk compares with a known identity.
    enum class DiskState
    {
        Same,      // same size and content (a file merely touched is still the same)
        Changed,   // another content, or no identity was known for an existing file
        Missing,   // no file at the path
        Unreadable // there is a file, but it cannot be read
    };

    FileIdentity() = default;

    // The identity of the file at path, whose content is known to be `content` (just read or just
    // written): the size and hash of content, the modification time of the file.
    static FileIdentity ofContent(const QString& path, const QByteArray& content);
    // Compares the file at path with known, reading it when its size alone does not tell.
    static DiskState compare(const QString& path, const FileIdentity& known);

    bool isNull() const { return m_hash.isEmpty(); }
    qint64 size() const { return m_size; }
    // Nanoseconds since 1970-01-01T00:00:00Z; 0 when the file could not be looked at.
    qint64 modificationTimeNs() const { return m_modificationTimeNs; }
    QByteArray sha256() const { return m_hash; }

    bool sameContentAs(const FileIdentity& other) const;
    bool operator==(const FileIdentity& other) const = default;

    // Kept beside a recovery copy; fromJson of anything malformed gives a null identity.
    QJsonObject toJson() const;
    static FileIdentity fromJson(const QJsonObject& object);

private:
    qint64 m_size = 0;
    qint64 m_modificationTimeNs = 0;
    QByteArray m_hash;
};
