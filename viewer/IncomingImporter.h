#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

// Imports what lands in the viewer's incoming folder: each finished file is moved into the database
// folder under the first free name; files DCMTK cannot read go to the folder for unreadable files.
// Names starting with "." or ending in ".tmp" or ".part" are files still being written and are left
// alone. The folder is watched, and scanned periodically as well, since a watcher can miss changes.
class IncomingImporter : public QObject
{
    Q_OBJECT
public:
    IncomingImporter(const QString& incomingDirectory, const QString& databaseDirectory,
                     const QString& unreadableDirectory, QObject* parent = nullptr);

    // Starts watching and scanning every intervalMilliseconds; the first scan is queued.
    void start(int intervalMilliseconds = 250);
    int importedCount() const { return m_imported; }

    static bool isIgnoredName(const QString& fileName);

public slots:
    void scan();

signals:
    // path: the file's new path in the database folder.
    void imported(const QString& path);
    void rejected(const QString& path, const QString& reason);

private:
    // Moves source into folder under its own name or, when that is taken, "name-N.ext"; the new
    // path, or an empty text on failure. Never replaces a file.
    static QString moveToFirstFreeName(const QString& source, const QString& folder);
    bool reportOnce(const QString& path);

    QString m_incoming;
    QString m_database;
    QString m_unreadable;
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    int m_imported = 0;
    QSet<QString> m_reported;
};
