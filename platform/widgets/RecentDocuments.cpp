#include "platform/widgets/RecentDocuments.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>
#include <optional>

namespace {

const QString listKey = QStringLiteral("RecentDocuments");

// Which settings file holds the list: the machinery's own file beside the application's defaults, so the
// list never mixes with them.
struct ListFile
{
    QString organization;
    QString application;

    static ListFile current()
    {
        return {QCoreApplication::organizationName(),
                QCoreApplication::applicationName() + QStringLiteral(" Recent Documents")};
    }
    bool operator==(const ListFile&) const = default;
};

// The list noted last in this process while it is not yet on disk.
struct Pending
{
    QMutex mutex;
    ListFile file;
    std::optional<QStringList> paths;
    quint64 generation = 0;
};

Pending& pending()
{
    static Pending instance;
    return instance;
}

// One thread, so that lists reach the disk in the order they were noted.
QThreadPool& writer()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        // Whatever is still being written when the application object ends is finished first.
        qAddPostRoutine(RecentDocuments::waitForWritten);
        return created;
    }();
    return *pool;
}

void writeNewest()
{
    Pending& p = pending();
    ListFile file;
    QStringList paths;
    quint64 generation = 0;
    {
        QMutexLocker lock(&p.mutex);
        if (!p.paths)
            return;
        file = p.file;
        paths = *p.paths;
        generation = p.generation;
    }
    bool written = false;
    {
        QSettings settings(file.organization, file.application);
        if (paths.isEmpty())
            settings.remove(listKey);
        else
            settings.setValue(listKey, paths);
        settings.sync();
        written = settings.status() == QSettings::NoError;
        // No window to tell on this thread: the list stays noted in memory, right for this session.
        if (!written)
            qWarning("The recent documents list could not be written to %s.",
                     qPrintable(settings.fileName()));
    }
    QMutexLocker lock(&p.mutex);
    if (written && p.generation == generation)
        p.paths.reset();
}

} // namespace

RecentDocuments::RecentDocuments() = default;

RecentDocuments::~RecentDocuments()
{
    waitForWritten();
}

void RecentDocuments::waitForWritten()
{
    writer().waitForDone();
}

QStringList RecentDocuments::stored() const
{
    const ListFile file = ListFile::current();
    {
        Pending& p = pending();
        QMutexLocker lock(&p.mutex);
        if (p.paths && p.file == file)
            return *p.paths;
    }
    // A list noted for other names (the application renamed itself) is written before this one is read.
    waitForWritten();
    return QSettings(file.organization, file.application).value(listKey).toStringList();
}

void RecentDocuments::store(const QStringList& paths) const
{
    Pending& p = pending();
    {
        QMutexLocker lock(&p.mutex);
        const ListFile file = ListFile::current();
        if (p.paths && !(p.file == file)) {
            lock.unlock();
            waitForWritten();
            lock.relock();
        }
        p.file = file;
        p.paths = paths;
        ++p.generation;
    }
    writer().start(writeNewest);
}

QStringList RecentDocuments::fileNames() const
{
    QStringList existing;
    for (const QString& path : stored()) {
        if (QFileInfo(path).isFile())
            existing.append(path);
    }
    return existing;
}

void RecentDocuments::noteNewRecentDocument(const QString& path)
{
    if (!m_recording)
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = stored();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > maximumCount)
        paths.removeLast();
    store(paths);
}

void RecentDocuments::clear()
{
    store({});
}
