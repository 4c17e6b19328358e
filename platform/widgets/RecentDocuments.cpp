#include "platform/widgets/RecentDocuments.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString listKey = QStringLiteral("RecentDocuments");

// The machinery's own file beside the application's defaults, so the list never mixes with them.
QSettings recentSettings()
{
    return QSettings(QCoreApplication::organizationName(),
                     QCoreApplication::applicationName() + QStringLiteral(" Recent Documents"));
}

} // namespace

RecentDocuments::RecentDocuments() = default;

QStringList RecentDocuments::stored() const
{
    return recentSettings().value(listKey).toStringList();
}

void RecentDocuments::store(const QStringList& paths) const
{
    QSettings settings = recentSettings();
    if (paths.isEmpty())
        settings.remove(listKey);
    else
        settings.setValue(listKey, paths);
    settings.sync();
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
