#include "cohort/ClinicFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Summaries reach the model at most this often while a folder is read, so a thousand files cost the
// GUI thread a few short updates instead of a thousand.
constexpr int kFlushIntervalMs = 50;
// Rows go into the table in batches that take about this long on the GUI thread (a sorted table's
// insertions cost more as it grows), so that a batch and the repaint after it stay well within a frame;
// the next batch follows this much later, after the event loop has had its turn.
constexpr qint64 kBatchBudgetNs = 2000000;
constexpr qsizetype kFirstBatchRows = 150;
constexpr qsizetype kFewestBatchRows = 20;
constexpr qsizetype kMostBatchRows = 1000;
constexpr int kBatchIntervalMs = 4;
// At most this many files watched per turn of the event loop: adding a watch can wait in the kernel, and
// a hundred at a time took tens of milliseconds of the GUI thread.
constexpr qsizetype kWatchesPerTurn = 25;
// Changes on disk come in bursts (a save writes, renames and touches the folder): they are taken
// together once the burst has had this long to settle.
constexpr int kChangeSettleMs = 200;

bool isInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size() &&
           path.at(folder.size()) == QLatin1Char('/');
}

QString parentFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The folder's own reading threads yield to the rest of the program: a thread that reads runs at a lower
// priority (a higher nice value) than the GUI thread and than Qt's global pool, whose threads the raster
// painter waits for during large fills, so a reading that keeps every core busy delays neither. Once per
// thread: the pool's threads only ever read.
void lowerThisThreadsPriority()
{
    constexpr int kBackgroundNice = 10;
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && nice < kBackgroundNice)
        setpriority(PRIO_PROCESS, thread, kBackgroundNice);
}

// The task, run at that lower priority when the reading threads are the folder's own.
template <typename Task> auto readingTask(bool background, Task task)
{
    return [background, task = std::move(task)] {
        if (background)
            lowerThisThreadsPriority();
        return task();
    };
}

// A file read into its table row, texts and all: done on the reading thread, so that the GUI thread only
// stores the row. Formatting dates and ages takes the process's time zone lock, which busy readers would
// otherwise keep from the GUI thread at every repaint.
ClinicModel::Row readRow(const QString& path, const QString& rootFolder)
{
    ClinicModel::Row row;
    row.summary = ClinicReading::readPatientSummary(path);
    row.texts = ClinicModel::rowTexts(row.summary, rootFolder);
    return row;
}

} // namespace

ClinicFolder::ClinicFolder(QObject* parent)
    : QObject(parent), m_ownPool(std::make_unique<QThreadPool>()), m_model(new ClinicModel(this)),
      m_pool(m_ownPool.get())
{
    // A core is left to the GUI thread, which paints the rows as they come.
    m_ownPool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    // Named for the benchmark's account of the GUI thread's time.
    m_flushTimer.setObjectName(QStringLiteral("clinicFlushTimer"));
    m_watchTimer.setObjectName(QStringLiteral("clinicWatchTimer"));
    m_changeTimer.setObjectName(QStringLiteral("clinicChangeTimer"));
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &ClinicFolder::flushPending);
    m_watchTimer.setSingleShot(true);
    m_watchTimer.setInterval(0);
    connect(&m_watchTimer, &QTimer::timeout, this, &ClinicFolder::watchSomeFiles);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeSettleMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &ClinicFolder::processChanges);
}

ClinicFolder::~ClinicFolder()
{
    if (m_cancelFlag)
        m_cancelFlag->store(true);
    // The pool's end waits for the files being read now; cancelled, the reading starts no others.
}

void ClinicFolder::setThreadPool(QThreadPool* pool)
{
    m_pool = pool ? pool : m_ownPool.get();
}

void ClinicFolder::setWatching(bool watching)
{
    m_watchingEnabled = watching;
    if (!watching)
        stopWatching();
}

void ClinicFolder::stopWatching()
{
    // The watcher itself is kept for the next folder: closing it waits for the kernel to let go of
    // every watch, tens of milliseconds of the GUI thread, where removing its paths does not.
    if (m_watcher) {
        const QStringList paths = m_watcher->files() + m_watcher->directories();
        if (!paths.isEmpty())
            m_watcher->removePaths(paths);
    }
    m_watching = false;
    m_watchedFolders.clear();
}

bool ClinicFolder::readsInBackground() const
{
    return m_pool == m_ownPool.get();
}

bool ClinicFolder::isWatching() const
{
    return m_watching;
}

void ClinicFolder::open(const QString& folder, const QString& extension)
{
    if (m_cancelFlag)
        m_cancelFlag->store(true);
    m_listing.reset();
    m_reading.reset();
    stopWatching();
    m_changedFolders.clear();
    m_changedFiles.clear();
    m_generation.clear();
    m_pending.clear();
    m_flushTimer.stop();
    m_changeTimer.stop();
    m_watchTimer.stop();
    m_unwatchedFiles.clear();
    m_readingComplete = false;

    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    m_extension = extension;
    m_loading = true;
    m_cancelled = false;
    m_listingProblems.clear();
    m_files.clear();
    m_done = 0;
    m_batchRows = kFirstBatchRows;
    m_model->clear();
    m_model->setRootFolder(m_folder);

    m_cancelFlag = std::make_shared<std::atomic<bool>>(false);
    m_listing = std::make_unique<QFutureWatcher<ClinicReading::Listing>>();
    connect(m_listing.get(), &QFutureWatcherBase::finished, this, &ClinicFolder::listingDone);
    const std::shared_ptr<std::atomic<bool>> cancelled = m_cancelFlag;
    const QString root = m_folder;
    m_listing->setFuture(
        QtConcurrent::run(m_pool, readingTask(readsInBackground(), [root, extension, cancelled] {
                              return ClinicReading::listDocuments(root, extension, true, cancelled.get());
                          })));
    emit progressChanged(0, 0);
}

void ClinicFolder::cancel()
{
    if (!m_loading)
        return;
    m_cancelFlag->store(true);
    collectReadRows();
    m_readingComplete = false;
    m_model->setRows(m_pending);
    m_pending.clear();
    m_flushTimer.stop();
    m_unwatchedFiles.clear();
    m_listing.reset();
    m_reading.reset();
    stopWatching();
    m_loading = false;
    m_cancelled = true;
    emit loadingFinished();
}

void ClinicFolder::listingDone()
{
    if (!m_listing || m_cancelFlag->load())
        return;
    const ClinicReading::Listing listing = m_listing->result();
    m_listing.reset();
    m_files = listing.files;
    m_listingProblems = listing.problems;
    // Watched before reading, so a save during the reading is not missed.
    if (m_watchingEnabled) {
        startWatching(listing.folders);
        // The files as well, for writes in place (a save by renaming shows in the folder), a few at a time.
        m_unwatchedFiles = m_files;
        m_watchTimer.start();
    }

    emit progressChanged(0, static_cast<int>(m_files.size()));
    if (m_files.isEmpty()) {
        finishLoading();
        return;
    }
    auto reading = std::make_shared<Reading>();
    reading->files = m_files;
    reading->root = m_folder;
    reading->cancelled = m_cancelFlag;
    reading->rows.resize(static_cast<std::size_t>(m_files.size()));
    reading->ready = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(m_files.size()));
    m_reading = reading;
    m_taken.assign(static_cast<std::size_t>(m_files.size()), false);
    m_firstUntaken = 0;
    // Each thread takes the next file until none is left. Nothing it does waits for the GUI thread, nor
    // the GUI thread for it: the rows are picked up by the flush timer, a frame's worth at a time.
    const int threads =
        static_cast<int>(std::min<qsizetype>(std::max(1, m_pool->maxThreadCount()), m_files.size()));
    for (int t = 0; t < threads; ++t) {
        m_pool->start(readingTask(readsInBackground(), [reading] {
            const int count = static_cast<int>(reading->files.size());
            while (!reading->cancelled->load(std::memory_order_relaxed)) {
                const int i = reading->next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    break;
                reading->rows[static_cast<std::size_t>(i)] = readRow(reading->files.at(i), reading->root);
                reading->ready[static_cast<std::size_t>(i)].store(true, std::memory_order_release);
            }
        }));
    }
    m_flushTimer.start(kFlushIntervalMs);
}

void ClinicFolder::collectReadRows()
{
    if (!m_reading)
        return;
    const std::size_t count = m_taken.size();
    for (std::size_t i = m_firstUntaken; i < count; ++i) {
        if (m_taken[i] || !m_reading->ready[i].load(std::memory_order_acquire))
            continue;
        m_taken[i] = true;
        ++m_done;
        ClinicModel::Row row = std::move(m_reading->rows[i]);
        // A change seen meanwhile is being read again: that read is newer.
        if (!m_generation.contains(row.summary.filePath))
            m_pending << std::move(row);
    }
    while (m_firstUntaken < count && m_taken[m_firstUntaken])
        ++m_firstUntaken;
}

void ClinicFolder::flushPending()
{
    m_flushTimer.stop();
    if (m_reading) {
        const int before = m_done;
        collectReadRows();
        if (m_done != before)
            emit progressChanged(m_done, static_cast<int>(m_files.size()));
        if (m_done == m_files.size()) {
            m_reading.reset();
            m_readingComplete = true;
        }
    }
    const bool batchFlushed = !m_pending.isEmpty();
    if (batchFlushed) {
        const QList<ClinicModel::Row> batch = m_pending.mid(0, m_batchRows);
        m_pending.remove(0, batch.size());
        QElapsedTimer took;
        took.start();
        m_model->setRows(batch);
        // The next batch sized by how long this one took.
        const qint64 ns = std::max<qint64>(took.nsecsElapsed(), 1);
        const double perRow = static_cast<double>(ns) / static_cast<double>(batch.size());
        m_batchRows = std::clamp(static_cast<qsizetype>(static_cast<double>(kBatchBudgetNs) / perRow),
                                 kFewestBatchRows, kMostBatchRows);
    }
    // The rest after the event loop's next turn, so that the screen keeps up meanwhile.
    if (!m_pending.isEmpty()) {
        m_flushTimer.start(kBatchIntervalMs);
        return;
    }
    if (m_reading) {
        m_flushTimer.start(kFlushIntervalMs);
        return;
    }
    // The end at the next turn as well: the window then changes its status bar, which is laid out and
    // painted again, and with the last rows that would take two paints of the whole window in one turn.
    if (m_readingComplete && batchFlushed) {
        m_flushTimer.start(kBatchIntervalMs);
        return;
    }
    if (m_readingComplete)
        finishLoading();
}

void ClinicFolder::watchSomeFiles()
{
    if (!m_watching || m_unwatchedFiles.isEmpty())
        return;
    const QStringList some = m_unwatchedFiles.mid(0, kWatchesPerTurn);
    m_unwatchedFiles.remove(0, some.size());
    m_watcher->addPaths(some);
    if (!m_unwatchedFiles.isEmpty())
        m_watchTimer.start();
}

void ClinicFolder::finishLoading()
{
    m_readingComplete = false;
    m_loading = false;
    emit loadingFinished();
}

void ClinicFolder::startWatching(const QStringList& folders)
{
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this,
                &ClinicFolder::noteFolderChanged);
        connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &ClinicFolder::noteFileChanged);
    }
    m_watching = true;
    for (const QString& folder : folders)
        m_watchedFolders.insert(folder);
    m_watcher->addPaths(folders);
}

void ClinicFolder::noteFolderChanged(const QString& folder)
{
    // A path of an earlier folder, reported before its watch was removed.
    if (!m_watching || !(folder == m_folder || isInside(folder, m_folder)))
        return;
    m_changedFolders.insert(folder);
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void ClinicFolder::noteFileChanged(const QString& file)
{
    if (!m_watching || !isInside(file, m_folder))
        return;
    m_changedFiles.insert(file);
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void ClinicFolder::processChanges()
{
    if (!m_watching)
        return;
    QStringList files;
    for (const QString& file : std::as_const(m_changedFiles)) {
        // A file that is gone is dealt with by its folder's change.
        if (QFileInfo::exists(file))
            files << file;
    }
    m_changedFiles.clear();
    reread(files);

    const QSet<QString> folders = std::move(m_changedFolders);
    m_changedFolders.clear();
    for (const QString& folder : folders) {
        auto* scan = new QFutureWatcher<ClinicReading::Listing>(this);
        connect(scan, &QFutureWatcherBase::finished, this, [this, scan, folder] {
            scan->deleteLater();
            folderScanned(folder, scan->result(), false);
        });
        const QString extension = m_extension;
        scan->setFuture(QtConcurrent::run(m_pool, readingTask(readsInBackground(), [folder, extension] {
                                              return ClinicReading::listDocuments(folder, extension, false);
                                          })));
    }
}

void ClinicFolder::folderScanned(const QString& folder, const ClinicReading::Listing& listing, bool recursive)
{
    if (!m_watching)
        return;
    if (!QFileInfo(folder).isDir()) {
        // The folder went: its rows and those of its subfolders go with it.
        QStringList gone;
        for (const PatientSummary& summary : m_model->summaries()) {
            if (isInside(summary.filePath, folder))
                gone << summary.filePath;
        }
        forget(gone);
        QStringList unwatched;
        for (auto it = m_watchedFolders.begin(); it != m_watchedFolders.end();) {
            if (*it == folder || isInside(*it, folder)) {
                unwatched << *it;
                it = m_watchedFolders.erase(it);
            } else {
                ++it;
            }
        }
        m_watcher->removePaths(unwatched);
        return;
    }

    if (recursive) {
        // A folder that appeared: everything in it is new.
        startWatching(listing.folders);
        reread(listing.files);
        return;
    }

    const QSet<QString> present(listing.files.cbegin(), listing.files.cend());
    QStringList gone;
    QStringList changed;
    for (const PatientSummary& summary : m_model->summaries()) {
        if (parentFolder(summary.filePath) != folder)
            continue;
        if (!present.contains(summary.filePath)) {
            gone << summary.filePath;
            continue;
        }
        // Saving replaces the file by renaming a new one over it, which the folder reports.
        const QFileInfo info(summary.filePath);
        if (info.lastModified() != summary.lastModified || info.size() != summary.fileSize)
            changed << summary.filePath;
    }
    for (const QString& file : listing.files) {
        if (!m_model->summaryForFile(file) && !m_generation.contains(file))
            changed << file;
    }
    forget(gone);
    reread(changed);

    // Subfolders: new ones are listed whole, vanished ones are forgotten.
    for (const QString& subfolder : listing.folders.mid(1)) {
        if (m_watchedFolders.contains(subfolder))
            continue;
        auto* scan = new QFutureWatcher<ClinicReading::Listing>(this);
        connect(scan, &QFutureWatcherBase::finished, this, [this, scan, subfolder] {
            scan->deleteLater();
            folderScanned(subfolder, scan->result(), true);
        });
        const QString extension = m_extension;
        scan->setFuture(QtConcurrent::run(m_pool, readingTask(readsInBackground(), [subfolder, extension] {
                                              return ClinicReading::listDocuments(subfolder, extension, true);
                                          })));
    }
    const QSet<QString> subfolders(listing.folders.cbegin() + 1, listing.folders.cend());
    const QSet<QString> watched = m_watchedFolders;
    for (const QString& known : watched) {
        if (parentFolder(known) == folder && known != folder && !subfolders.contains(known))
            folderScanned(known, {}, false);
    }
}

void ClinicFolder::reread(const QStringList& files)
{
    for (const QString& file : files) {
        const quint64 generation = m_nextGeneration++;
        m_generation.insert(file, generation);
        auto* read = new QFutureWatcher<ClinicModel::Row>(this);
        connect(read, &QFutureWatcherBase::finished, this, [this, read, file, generation] {
            read->deleteLater();
            rereadDone(file, generation, read->result());
        });
        read->setFuture(QtConcurrent::run(m_pool, readingTask(readsInBackground(), [file, root = m_folder] {
                                              return readRow(file, root);
                                          })));
    }
}

void ClinicFolder::rereadDone(const QString& file, quint64 generation, const ClinicModel::Row& row)
{
    if (!m_watching || m_generation.value(file) != generation)
        return;
    if (!row.summary.isReadable() && !QFileInfo::exists(file)) {
        forget({file});
        return;
    }
    // Pending rows of the first reading must not land over this newer one.
    m_pending.removeIf([&](const ClinicModel::Row& r) { return r.summary.filePath == file; });
    m_model->setRows({row});
    // A file replaced by renaming is a new file to the watcher.
    if (!m_watcher->files().contains(file))
        m_watcher->addPath(file);
    emit filesUpdated({file});
}

void ClinicFolder::forget(const QStringList& files)
{
    if (files.isEmpty())
        return;
    m_model->removeFiles(files);
    for (const QString& file : files)
        m_generation.remove(file);
    if (m_watching) {
        const QStringList watched = m_watcher->files();
        QStringList remove;
        for (const QString& file : files) {
            if (watched.contains(file))
                remove << file;
        }
        if (!remove.isEmpty())
            m_watcher->removePaths(remove);
    }
    emit filesUpdated(files);
}
