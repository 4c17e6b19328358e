#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

class Document;
class DocumentController;
class QTimer;
class RecoveryStore;

// Keeps a recovery copy of every document of a controller that has unsaved changes: while a document
// is edited, its content is written to the recovery store at every interval in which it changed (never
// to the document's own file). The copy goes as soon as the document has no unsaved changes any more
// (saved, reverted, undone to its saved state) and when the document closes, since a close is only
// allowed once the changes were saved or discarded. A crash leaves the copies behind;
// offerAbandonedCopies asks about those of ended processes at the next start. Owns the store.
class Autosaver : public QObject
{
public:
    Autosaver(DocumentController* controller, std::unique_ptr<RecoveryStore> store,
              QObject* parent = nullptr);
    ~Autosaver() override;

    // 30 seconds. A test may shorten it with PELION_AUTOSAVE_INTERVAL_MS, read here only.
    static std::chrono::milliseconds defaultInterval();
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_interval; }

    RecoveryStore& store() { return *m_store; }

    // Writes the copy of one document now, if it is edited and changed since its last copy.
    void writeCopyNow(Document* document);
    // Asks about each copy left by an ended process (Restore / Discard / Later) through the controller's
    // user interface. A restored copy becomes the recovery copy of its new document.
    void offerAbandonedCopies();

private:
    struct Entry
    {
        int key = 0;
        QTimer* timer = nullptr;
        // Hash of the content of the copy on disk; empty when there is none.
        QByteArray copyHash;
        bool reportedFailure = false;
    };

    void follow(Document* document);
    void forget(Document* document);
    void editedChanged(Document* document, bool edited);

    DocumentController* m_controller;
    std::unique_ptr<RecoveryStore> m_store;
    std::chrono::milliseconds m_interval;
    QHash<Document*, Entry> m_entries;
};
