/*
 * Empties the incoming folder, one scan at a time: each finished file is read as DICOM, then moved
 * to the database folder or to the one for unreadable files, and a signal tells the outcome. The
 * folder watcher and the timer both lead to scan(), which keeps no list of files seen, since a
 * moved file is simply gone at the next scan. Only files that could not be moved are remembered,
 * to keep their report from repeating.
 */
#include "viewer/IncomingImporter.h"

#include "viewer/DCMObject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

IncomingImporter::IncomingImporter(const QString& incomingDirectory, const QString& databaseDirectory,
                                   const QString& unreadableDirectory, QObject* parent)
    : QObject(parent), m_incoming(incomingDirectory), m_database(databaseDirectory),
      m_unreadable(unreadableDirectory)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &IncomingImporter::scan);
    connect(&m_timer, &QTimer::timeout, this, &IncomingImporter::scan);
}

void IncomingImporter::start(int intervalMilliseconds)
{
    // A second call does not watch the folder twice; it only restarts the timer with the new
    // interval.
    if (!m_watcher.directories().contains(m_incoming))
        m_watcher.addPath(m_incoming);
    m_timer.start(intervalMilliseconds);
    // Queued, so the first scan runs from the event loop and its signals come after start() has
    // returned.
    QMetaObject::invokeMethod(this, &IncomingImporter::scan, Qt::QueuedConnection);
}

bool IncomingImporter::isIgnoredName(const QString& fileName)
{
    return fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')) ||
           fileName.endsWith(QLatin1String(".tmp")) || fileName.endsWith(QLatin1String(".part"));
}

void IncomingImporter::scan()
{
    const QDir incoming(m_incoming);
    const QStringList names =
        incoming.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (isIgnoredName(name))
            continue;
        const QString source = incoming.absoluteFilePath(name);
        QString reason;
        const auto object = DCMObject::objectWithContentsOfFile(source, &reason);
        // A file can be read and still lack the class UID; a reason set here sends it down the
        // same path as an unreadable one.
        if (object && object->attributeValueWithName(QStringLiteral("SOPClassUID")).toString().isEmpty())
            reason = QStringLiteral("not a DICOM object (no SOP Class UID)");
        if (!object || !reason.isEmpty()) {
            QDir().mkpath(m_unreadable);
            const QString moved = moveToFirstFreeName(source, m_unreadable);
            if (!moved.isEmpty() || reportOnce(source))
                emit rejected(moved.isEmpty() ? source : moved, reason);
            continue;
        }
        const QString target = moveToFirstFreeName(source, m_database);
        if (target.isEmpty()) {
            if (reportOnce(source))
                emit rejected(source, QStringLiteral("cannot move it into %1").arg(m_database));
            continue;
        }
        ++m_imported;
        emit imported(target);
    }
}

bool IncomingImporter::reportOnce(const QString& path)
{
    // A file that cannot be moved stays and is met again at every scan; it is reported once per version.
    const QFileInfo info(path);
    // Size and modification time are part of the key, so a file rewritten under the same name is
    // reported again.
    const QString key =
        QStringLiteral("%1|%2|%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    if (m_reported.contains(key))
        return false;
    m_reported.insert(key);
    return true;
}

QString IncomingImporter::moveToFirstFreeName(const QString& source, const QString& folder)
{
    const QFileInfo info(source);
    // Only the last extension counts as the suffix: "a.b.dcm" splits into "a.b" and ".dcm", so its
    // second name is "a.b-1.dcm".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir target(folder);
    for (int n = 0; n < 100000; ++n) {
        const QString name =
            n == 0 ? info.fileName() : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        const QString path = target.absoluteFilePath(name);
        if (QFileInfo::exists(path))
            continue;
        // QFile::rename refuses an existing target, so a file that appeared meanwhile is kept.
        if (QFile::rename(source, path))
            return path;
        // When both paths exist, another file took the name after the check above, and the next
        // number is tried. Otherwise no other number would help.
        if (!QFileInfo::exists(path) || !QFileInfo::exists(source))
            return {}; // a real failure, not a name taken meanwhile
    }
    return {};
}
