#pragma once

#include "platform/core/FileIdentity.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What is known about a recovery copy besides its content.
struct RecoveryInfo
{
    // The document type's name, as registered with the document controller.
    QString typeName;
    // The document's own file; empty for a document never saved.
    QString originalFile;
    QString displayName;
    // What identifies the content to its user (a patient's identifier); may be empty.
    QString identifier;
    // The original file as the document last read or wrote it, so that a restored document still
    // notices a change another program made to it.
    FileIdentity originalIdentity;
};

// A recovery copy left behind by a process that has ended without removing it.
struct RecoveryCopy
{
    // The copy itself, a file in the document's own format.
    QString copyPath;
    RecoveryInfo info;
    // When it was written (UTC).
    QDateTime savedAt;
    // The session folder it lies in; the store that found it holds that session's lock.
    QString sessionPath;
};

// The recovery copies of one process, in the user's state folder: one session folder per running
// process (named by its process id and a random part), holding for each edited document a copy in the
// document's own format and a JSON file describing it. A session folder is locked (flock) for as long
// as its process lives, so the kernel itself tells when a process has ended, even by SIGKILL; copies of
// ended sessions are the ones to offer at start-up. The store creates its session folder when it first
// writes a copy, and removes it, with every copy it still holds, only through removeCopy; destroying
// the store leaves copies in place (they are what a crash leaves too) but removes an empty session.
// Folders are created for the user alone (0700): the copies hold patient data.
class RecoveryStore
{
public:
    // folder: where the session folders live (see defaultFolder).
    explicit RecoveryStore(const QString& folder);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // $XDG_STATE_HOME/<application name in lower case> when XDG_STATE_HOME is set to an absolute path,
    // otherwise the application's local data folder + "/recovery".
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    // This process's session folder; empty until the first copy is written.
    QString sessionPath() const { return m_sessionPath; }

    // A key for a document's copies, unique in this store.
    int newKey();
    // Writes (or replaces) the copy for key: first its description, then the content, each replaced
    // whole. False with a reason when either could not be written; an earlier copy then stays.
    bool writeCopy(int key, const QByteArray& content, const QString& extension, const RecoveryInfo& info,
                   QString* error = nullptr);
    bool hasCopy(int key) const;
    QString copyPath(int key) const;
    // Removes key's copy and description; removes the session folder once it holds no copy.
    void removeCopy(int key);

    // The copies left by sessions whose process has ended, oldest first. Each such session stays locked
    // by this store (so another process starting now does not offer the same copies) until
    // releaseAbandoned. Ended sessions without copies are removed on the way.
    QList<RecoveryCopy> abandonedCopies();
    // Deletes an abandoned copy and its description.
    void discard(const RecoveryCopy& copy);
    // Moves an abandoned copy into this process's session as key's copy (a rename: the content is never
    // missing from the disk). False with a reason when it could not be moved.
    bool adopt(const RecoveryCopy& copy, int key, QString* error = nullptr);
    // Unlocks the ended sessions abandonedCopies found, removing those left without copies.
    void releaseAbandoned();

private:
    bool ensureSession(QString* error);
    QString descriptionPath(int key) const;

    QString m_folder;
    QString m_sessionPath;
    int m_lockFd = -1;
    int m_nextKey = 1;
    // Ended sessions claimed by abandonedCopies: path and lock.
    QList<QPair<QString, int>> m_claimed;
};
