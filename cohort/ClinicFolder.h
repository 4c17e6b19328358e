#pragma once

#include "cohort/ClinicModel.h"
#include "cohort/ClinicReading.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QThreadPool;

// A clinic folder kept in step with its clinic table: lists and reads every document file below the
// folder on a thread pool (never on the thread that owns this object, the GUI thread in Pelion), hands
// the summaries to the model in small batches, and then watches the folder: a document saved, added or
// removed updates its own row only, read again in the background. Owns the model, the watcher, the
// reading in progress and, unless another is set, the thread pool it reads on. Never the global pool:
// Qt's raster painter hands parts of large fills to that pool and waits for them on the GUI thread, so
// a reading that keeps every global thread busy would stall every repaint until it ends.
class ClinicFolder : public QObject
{
    Q_OBJECT

public:
    explicit ClinicFolder(QObject* parent = nullptr);
    ~ClinicFolder() override;

    // The pool that lists and reads; must outlive the reading. Null goes back to the folder's own pool
    // (a thread for every core but one, at a lower priority than the GUI thread).
    void setThreadPool(QThreadPool* pool);
    QThreadPool* threadPool() const { return m_pool; }
    // Watch the folder after reading it (on by default).
    void setWatching(bool watching);

    // Starts reading the document files (extension without the dot) in folder and its subfolders; the
    // rows of an earlier folder go first. Returns at once.
    void open(const QString& folder, const QString& extension);
    // Stops the reading in progress: what was read stays listed, the rest is not, and the folder is not
    // watched (its list is known to be incomplete).
    void cancel();

    QString folder() const { return m_folder; }
    bool isLoading() const { return m_loading; }
    bool wasCancelled() const { return m_cancelled; }
    ClinicModel* model() const { return m_model; }
    // Subfolders that could not be listed, "path: reason".
    QStringList listingProblems() const { return m_listingProblems; }
    // Whether the folder's changes are being followed now.
    bool isWatching() const;

signals:
    // Reading: done of total files read (total 0 while the files are still being listed).
    void progressChanged(int done, int total);
    void loadingFinished();
    // A change on disk was brought into the table (the rows of these files were added, replaced or
    // removed).
    void filesUpdated(const QStringList& paths);

private:
    // Whether the reading threads are the folder's own, and so may run at a lower priority.
    bool readsInBackground() const;
    void listingDone();
    void collectReadRows();
    void flushPending();
    void finishLoading();
    void watchSomeFiles();
    void startWatching(const QStringList& folders);
    void stopWatching();
    void noteFolderChanged(const QString& folder);
    void noteFileChanged(const QString& file);
    void processChanges();
    void folderScanned(const QString& folder, const ClinicReading::Listing& listing, bool recursive);
    void reread(const QStringList& files);
    void rereadDone(const QString& file, quint64 generation, const ClinicModel::Row& row);
    void forget(const QStringList& files);

    // Declared first, so that it outlives everything its tasks report to.
    std::unique_ptr<QThreadPool> m_ownPool;
    ClinicModel* m_model = nullptr;
    QThreadPool* m_pool = nullptr;
    bool m_watchingEnabled = true;
    QString m_folder;
    QString m_extension;
    bool m_loading = false;
    bool m_cancelled = false;
    QStringList m_listingProblems;
    std::shared_ptr<std::atomic<bool>> m_cancelFlag;

    std::unique_ptr<QFutureWatcher<ClinicReading::Listing>> m_listing;
    // The files being read and the rows read so far, shared with the reading threads.
    struct Reading
    {
        QStringList files;
        QString root;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::atomic<int> next{0};
        std::vector<ClinicModel::Row> rows;
        // Set by the thread that read the row, after the row.
        std::unique_ptr<std::atomic<bool>[]> ready;
    };
    std::shared_ptr<Reading> m_reading;
    // The rows moved out of m_reading, and the first not yet moved.
    std::vector<bool> m_taken;
    std::size_t m_firstUntaken = 0;
    QStringList m_files;
    int m_done = 0;
    QList<ClinicModel::Row> m_pending;
    qsizetype m_batchRows = 0;
    QTimer m_flushTimer;
    bool m_readingComplete = false;
    QStringList m_unwatchedFiles;
    QTimer m_watchTimer;

    // Made at the first watching and kept: see stopWatching.
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_watching = false;
    QSet<QString> m_watchedFolders;
    QSet<QString> m_changedFolders;
    QSet<QString> m_changedFiles;
    QTimer m_changeTimer;
    // The newest re-read asked for each file: an older read finishing later is dropped.
    QHash<QString, quint64> m_generation;
    quint64 m_nextGeneration = 1;
};
