#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>

class Document;
class DocumentController;

// Watches the files of a controller's open documents, and their folders (a program that saves by
// writing a new file and renaming it over the old one replaces the file being watched). A burst of
// changes is looked at once it has settled: an unedited document whose file now holds another content
// is offered a reload, once for each new state of the file. An edited document is left alone; its next
// save asks before overwriting. Owned by the controller.
class DocumentFileWatcher : public QObject
{
public:
    explicit DocumentFileWatcher(DocumentController* controller);

    // Looks at every open document's file now.
    void checkNow();

private:
    void schedule();
    void watchOpenFiles();

    struct Stamp
    {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const Stamp&) const = default;
    };

    DocumentController* m_controller;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    // The state of each document's file when it was last looked at.
    QHash<Document*, Stamp> m_seen;
    bool m_asking = false;
};
