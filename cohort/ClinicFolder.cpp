#include "cohort/ClinicFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// Summaries reach the model at most this often while a folder is read, so a thousand files cost the
// GUI thread a few short updates instead of a thousand.
constexpr int kFlushIntervalMs = 50;
// At most this many rows per update, and this many files watched per turn of the event loop: each takes
// a few milliseconds of the GUI thread, well within a frame.
constexpr qsizetype kRowsPerUpdate = 150;
constexpr qsizetype kWatchesPerTurn = 100;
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
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushIntervalMs);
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
    if (m_reading)
        m_reading->cancel();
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
        m_watcher.reset();
}

bool ClinicFolder::isWatching() const
{
    return m_watcher != nullptr;
}

void ClinicFolder::open(const QString& folder, const QString& extension)
{
    if (m_cancelFlag)
        m_cancelFlag->store(true);
    if (m_reading)
        m_reading->cancel();
    m_listing.reset();
    m_reading.reset();
    m_watcher.reset();
    m_watchedFolders.clear();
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
    m_model->clear();
    m_model->setRootFolder(m_folder);

    m_cancelFlag = std::make_shared<std::atomic<bool>>(false);
    m_listing = std::make_unique<QFutureWatcher<ClinicReading::Listing>>();
    connect(m_listing.get(), &QFutureWatcherBase::finished, this, &ClinicFolder::listingDone);
    const std::shared_ptr<std::atomic<bool>> cancelled = m_cancelFlag;
    const QString root = m_folder;
    m_listing->setFuture(QtConcurrent::run(m_pool, [root, extension, cancelled] {
        return ClinicReading::listDocuments(root, extension, true, cancelled.get());
    }));
    emit progressChanged(0, 0);
}

void ClinicFolder::cancel()
{
    if (!m_loading)
        return;
    m_cancelFlag->store(true);
    if (m_reading)
        m_reading->cancel();
    m_readingComplete = false;
    m_model->setRows(m_pending);
    m_pending.clear();
    m_flushTimer.stop();
    m_unwatchedFiles.clear();
    m_listing.reset();
    m_reading.reset();
    m_watcher.reset();
    m_watchedFolders.clear();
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

    m_reading = std::make_unique<QFutureWatcher<ClinicModel::Row>>();
    connect(m_reading.get(), &QFutureWatcherBase::resultsReadyAt, this, &ClinicFolder::readingResultsReady);
    connect(m_reading.get(), &QFutureWatcherBase::finished, this, &ClinicFolder::readingDone);
    emit progressChanged(0, static_cast<int>(m_files.size()));
    const QString root = m_folder;
    m_reading->setFuture(
        QtConcurrent::mapped(m_pool, m_files, [root](const QString& path) { return readRow(path, root); }));
}

void ClinicFolder::readingResultsReady(int begin, int end)
{
    if (!m_reading)
        return;
    for (int i = begin; i < end; ++i) {
        ClinicModel::Row row = m_reading->resultAt(i);
        // A change seen meanwhile is being read again: that read is newer.
        if (!m_generation.contains(row.summary.filePath))
            m_pending << std::move(row);
    }
    m_done += end - begin;
    emit progressChanged(m_done, static_cast<int>(m_files.size()));
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void ClinicFolder::flushPending()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    const QList<ClinicModel::Row> batch = m_pending.mid(0, kRowsPerUpdate);
    m_pending.remove(0, batch.size());
    m_model->setRows(batch);
    // The rest at the next turn, so that the screen keeps up meanwhile.
    if (!m_pending.isEmpty()) {
        m_flushTimer.start(0);
        return;
    }
    m_flushTimer.setInterval(kFlushIntervalMs);
    if (m_readingComplete)
        finishLoading();
}

void ClinicFolder::watchSomeFiles()
{
    if (!m_watcher || m_unwatchedFiles.isEmpty())
        return;
    const QStringList some = m_unwatchedFiles.mid(0, kWatchesPerTurn);
    m_unwatchedFiles.remove(0, some.size());
    m_watcher->addPaths(some);
    if (!m_unwatchedFiles.isEmpty())
        m_watchTimer.start();
}

void ClinicFolder::readingDone()
{
    if (!m_reading || m_reading->isCanceled())
        return;
    m_reading.reset();
    m_readingComplete = true;
    // Finished once the last rows are in the table.
    if (m_pending.isEmpty())
        finishLoading();
    else
        m_flushTimer.start(0);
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
    for (const QString& folder : folders)
        m_watchedFolders.insert(folder);
    m_watcher->addPaths(folders);
}

void ClinicFolder::noteFolderChanged(const QString& folder)
{
    m_changedFolders.insert(folder);
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void ClinicFolder::noteFileChanged(const QString& file)
{
    m_changedFiles.insert(file);
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void ClinicFolder::processChanges()
{
    if (!m_watcher)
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
        scan->setFuture(QtConcurrent::run(
            m_pool, [folder, extension] { return ClinicReading::listDocuments(folder, extension, false); }));
    }
}

void ClinicFolder::folderScanned(const QString& folder, const ClinicReading::Listing& listing, bool recursive)
{
    if (!m_watcher)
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
        scan->setFuture(QtConcurrent::run(m_pool, [subfolder, extension] {
            return ClinicReading::listDocuments(subfolder, extension, true);
        }));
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
        read->setFuture(QtConcurrent::run(m_pool, &readRow, file, m_folder));
    }
}

void ClinicFolder::rereadDone(const QString& file, quint64 generation, const ClinicModel::Row& row)
{
    if (!m_watcher || m_generation.value(file) != generation)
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
    if (m_watcher) {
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
