#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Where a DICOM archive listens: "AET@HOST:PORT".
struct ArchiveAddress
{
    QString aeTitle;
    QString host;
    quint16 port = 0;

    // Nothing, with the reason in *error, for text of another form, an AE title DICOM cannot carry
    // (1 to 16 characters of printable ASCII, no backslash) or a port outside 1 to 65535.
    static std::optional<ArchiveAddress> fromString(const QString& text, QString* error);
    QString toString() const;
};

// Sends the files the viewer imports to a DICOM archive with C-STORE, on a thread of its own. Each
// file waits in the outgoing folder (a hard link to, or else a copy of, the imported file) until the
// archive confirms that it stored it; only then does it leave that folder, so nothing is lost while
// the archive is down, and files left there by an earlier run are sent first. While the archive
// cannot be reached, or says it is out of resources, sending is retried with a growing pause (1 s,
// doubling up to the maximum). A file the archive refuses for good (its status says the data or its
// class is wrong) is moved to the folder "refused" inside the outgoing folder and not retried. Every
// result is logged to the system log. Owns its thread, which stops when the object is destroyed.
class ArchiveStore : public QObject
{
    Q_OBJECT
public:
    ArchiveStore(ArchiveAddress archive, QString callingAETitle, QString outgoingDirectory,
                 QObject* parent = nullptr);
    ~ArchiveStore() override;

    // Creates the outgoing folder and starts sending, beginning with what an earlier run left there.
    // False, with the reason in *error, when the folder cannot be made.
    bool start(QString* error = nullptr);
    // Queues a copy of the imported file for the archive. False, with the reason, when no copy can be
    // kept in the outgoing folder (then nothing is queued).
    bool enqueue(const QString& importedPath, QString* error = nullptr);

    // The longest pause between two attempts, in seconds.
    void setMaximumRetryInterval(double seconds);

    QString outgoingDirectory() const { return m_outgoing; }

signals:
    // The archive stored the file (its path in the outgoing folder, which is now gone).
    void stored(const QString& path, const QString& message);
    // The archive refused the file for good; it now lies at refusedPath.
    void refused(const QString& refusedPath, const QString& message);
    // An attempt failed and will be retried.
    void retrying(const QString& message);

private:
    enum class Outcome
    {
        Stored,
        Retry,
        Refused
    };
    void run();
    // One association for as many queued files as it takes; false when the next attempt must wait.
    bool sendQueued();
    void report(Outcome outcome, const QString& path, const QString& message);

    ArchiveAddress m_archive;
    QString m_callingAETitle;
    QString m_outgoing;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_queue; // paths in the outgoing folder, oldest first
    bool m_stopping = false;
    double m_maximumRetry = 60.0;
    std::thread m_thread;
};
