/*
 * Keeps a copy of each edited document's unsaved content in a recovery store, and at a later start
 * turns copies left behind back into open documents. The controller's documentAdded signal gives a
 * document an entry with a store key and a timer; its edited state starts and stops the timer, and
 * a tick writes the content when its hash has changed. Restoring takes the same route:
 * openRecoveredDocument emits documentAdded, so the new document already has an entry when
 * offerAbandonedCopies moves the old copy to its key. The entries are keyed by document pointer
 * and must go before or with the document.
 */
#include "platform/widgets/Autosaver.h"

#include "platform/core/RecoveryStore.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/SystemFonts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

QByteArray hashOf(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

DocumentUserInterface::RecoveryChoice
DocumentUserInterface::askToRestore(QWidget* parent, const QString& identifier, const QString& originalFile,
                                    const QString& displayName, const QDateTime& savedAt)
{
    const QString name = identifier.isEmpty() ? displayName : identifier;
    // At start-up this question can come before any window.
    SystemFonts::awaitLoad();
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(DocumentController::tr("Unsaved changes to %1 were kept when the application last ended "
                                       "unexpectedly.")
                    .arg(quotedDocumentName(name)));
    // A document without a file is shown by its display name, as in "Untitled, never saved";
    // otherwise the full path tells apart files of the same name.
    const QString file = originalFile.isEmpty() ? DocumentController::tr("%1, never saved").arg(displayName)
                                                : QDir::toNativeSeparators(originalFile);
    box.setInformativeText(DocumentController::tr("Identifier: %1\nFile: %2\nKept at: %3\n\nRestore opens "
                                                  "them as an unsaved document; Discard deletes them.")
                               .arg(identifier.isEmpty() ? DocumentController::tr("none") : identifier, file,
                                    QLocale().toString(savedAt.toLocalTime(), QLocale::ShortFormat)));
    QPushButton* restore = box.addButton(DocumentController::tr("Restore"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(DocumentController::tr("Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(DocumentController::tr("Decide Later"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    // Escape and closing the box count as Decide Later, so dismissing the question never deletes a
    // copy.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == restore)
        return RecoveryChoice::Restore;
    if (box.clickedButton() == discard)
        return RecoveryChoice::Discard;
    return RecoveryChoice::Later;
}

// Null means that nothing was opened: a document made on the way is deleted again and is not left
// in m_documents. The caller relies on this to keep the copy.
Document* DocumentController::openRecoveredDocument(const QString& typeName, const QByteArray& data,
                                                    const QString& originalFile,
                                                    const FileIdentity& originalIdentity)
{
    const DocumentType* type = typeForName(typeName);
    // An unknown type name falls back to the first registered type; whether the data fits it is
    // then decided by the loading below.
    if (!type && !m_types.isEmpty())
        type = &m_types.first();
    const QString name = originalFile.isEmpty() ? QCoreApplication::translate("Document", "Untitled")
                                                : QFileInfo(originalFile).fileName();
    const QString title =
        tr("The recovered changes to %1 could not be opened.").arg(quotedDocumentName(name));
    if (!type) {
        m_ui->showError(nullptr, title, tr("The application has no document type for this file."));
        return nullptr;
    }
    // Checked before anything is made, so that two open documents never stand for the same file.
    if (!originalFile.isEmpty() && documentForFileName(originalFile)) {
        m_ui->showError(nullptr, title,
                        tr("The file is open in another window. Close that window first, then restore."));
        return nullptr;
    }
    Document* document = makeDocument(*type);
    if (!document)
        return nullptr;
    bool loaded = false;
    QString reason;
    // Exceptions end here, because the half-loaded document still has to be deleted and the reason
    // shown. A plain false leaves reason empty and gets the general message.
    try {
        loaded = document->loadDataRepresentation(data, type->name);
    } catch (const std::exception& e) {
        reason = detail::describeException(e);
    } catch (...) {
        reason = tr("An unexpected internal error occurred.");
    }
    if (!loaded) {
        delete document;
        m_ui->showError(nullptr, title,
                        reason.isEmpty() ? tr("The file is not a %1, or it is damaged.").arg(type->name)
                                         : reason);
        return nullptr;
    }
    if (originalFile.isEmpty()) {
        document->m_untitledNumber = nextUntitledNumber();
    } else {
        const QFileInfo original(originalFile);
        // canonicalFilePath() is empty for a file that does not exist, so a file deleted since
        // then keeps its absolute path instead of losing its name.
        document->m_fileName = original.exists() ? original.canonicalFilePath() : original.absoluteFilePath();
        // The identity is the one kept with the copy, not one read from the file as it is now.
        document->m_fileIdentity = originalIdentity;
    }
    // Listed before its window is made, so a failure there has to take it out of the list again
    // before deleting it.
    m_documents.append(document);
    if (!makeWindow(document)) {
        m_documents.removeAll(document);
        delete document;
        return nullptr;
    }
    // What was restored is not in the document's file: it has unsaved changes from the start.
    document->updateChangeCount(Document::ChangeDone);
    // Emitted after the change count is raised: follow() runs inside this signal, finds the
    // document edited and starts its timer at once.
    emit documentAdded(document);
    return document;
}

// ---------------------------------------------------------------------------------------------------------

Autosaver::Autosaver(DocumentController* controller, std::unique_ptr<RecoveryStore> store, QObject* parent)
    : QObject(parent), m_controller(controller), m_store(std::move(store)), m_interval(defaultInterval())
{
    connect(controller, &DocumentController::documentAdded, this, [this](Document* d) { follow(d); });
    // The copy is removed before forget(), which erases the entry and with it the key.
    connect(controller, &DocumentController::documentRemoved, this, [this](Document* document) {
        // A document leaves the controller only once its changes were saved or discarded.
        if (const auto it = m_entries.constFind(document); it != m_entries.cend())
            m_store->removeCopy(it->key);
        forget(document);
    });
    // Documents opened before this object existed sent it no signal, so they are picked up here.
    for (Document* document : controller->documents())
        follow(document);
}

// The timers are children of this object; deleting one takes it off the child list, so QObject
// does not delete it a second time.
Autosaver::~Autosaver()
{
    // Documents still open now were neither saved nor discarded: their copies stay for the next start.
    for (const Entry& entry : std::as_const(m_entries))
        delete entry.timer;
}

// A variable that is unset, not a number, zero or negative gives the default: "250" means 250 ms,
// while "0" and "abc" both mean 30 seconds.
std::chrono::milliseconds Autosaver::defaultInterval()
{
    bool ok = false;
    const int fromTest = qEnvironmentVariableIntValue("PELION_AUTOSAVE_INTERVAL_MS", &ok);
    if (ok && fromTest > 0)
        return std::chrono::milliseconds(fromTest);
    return std::chrono::seconds(30);
}

void Autosaver::setInterval(std::chrono::milliseconds interval)
{
    // Stored for the timers follow() makes later; the loop changes those that exist already.
    m_interval = interval;
    for (const Entry& entry : std::as_const(m_entries))
        entry.timer->setInterval(interval);
}

void Autosaver::follow(Document* document)
{
    // A second entry would replace the first in the hash and leave its timer ticking with nobody
    // to stop it.
    if (m_entries.contains(document))
        return;
    Entry entry;
    entry.key = m_store->newKey();
    entry.timer = new QTimer(this);
    entry.timer->setInterval(m_interval);
    connect(entry.timer, &QTimer::timeout, this, [this, document] { writeCopyNow(document); });
    connect(document, &Document::documentEditedChanged, this,
            [this, document](bool edited) { editedChanged(document, edited); });
    // A document destroyed without leaving the controller (the program ends without asking) keeps
    // its copy.
    connect(document, &QObject::destroyed, this, [this, document] { forget(document); });
    m_entries.insert(document, entry);
    // A document that is already edited will not announce it again, so its timer has to be started
    // here.
    if (document->isDocumentEdited())
        entry.timer->start();
}

// Also runs from QObject::destroyed, when the Document part is already gone: the pointer may only
// serve as a hash key here and must not be dereferenced. A second call finds no entry and does
// nothing. The store is left alone; removing the copy is up to the caller.
void Autosaver::forget(Document* document)
{
    const auto it = m_entries.find(document);
    if (it == m_entries.end())
        return;
    delete it->timer;
    m_entries.erase(it);
}

void Autosaver::editedChanged(Document* document, bool edited)
{
    const auto it = m_entries.find(document);
    if (it == m_entries.end())
        return;
    if (edited) {
        // Starting a running QTimer begins its interval anew, so repeated signals could put off
        // the copy again and again.
        if (!it->timer->isActive())
            it->timer->start();
        return;
    }
    // Saved, reverted or undone to the saved state: the file holds everything there is.
    it->timer->stop();
    m_store->removeCopy(it->key);
    // No SHA-256 digest is empty, so the next edit is written even if its content equals that of
    // the removed copy.
    it->copyHash.clear();
}

void Autosaver::writeCopyNow(Document* document)
{
    const auto it = m_entries.find(document);
    if (it == m_entries.end() || !document->isDocumentEdited())
        return;
    QByteArray data;
    try {
        data = document->recoveryDataRepresentation();
    } catch (...) {
        // The content cannot be taken now (a saving would report why); the next interval tries again.
        return;
    }
    const QByteArray hash = hashOf(data);
    // The hash spares rewriting unchanged content, but only while the copy still exists; one that
    // has vanished from the store is written again.
    if (hash == it->copyHash && m_store->hasCopy(it->key))
        return;
    const RecoveryInfo info{document->fileType(), document->fileName(), document->displayName(),
                            document->documentIdentifier(), document->fileIdentity()};
    QString error;
    if (m_store->writeCopy(it->key, data, m_controller->fileExtensionOfType(document->fileType()), info,
                           &error)) {
        // The hash is recorded only after a successful write, so new content that failed to be
        // written is tried again at the next tick.
        it->copyHash = hash;
        // A success allows the next failure to be reported again.
        it->reportedFailure = false;
        return;
    }
    // Said once in the window, not in a dialog every interval; the document itself is untouched.
    if (!it->reportedFailure) {
        it->reportedFailure = true;
        if (QMainWindow* window = document->window())
            window->statusBar()->showMessage(
                DocumentController::tr("The recovery copy could not be written: %1").arg(error));
    }
}

void Autosaver::offerAbandonedCopies()
{
    const QList<RecoveryCopy> copies = m_store->abandonedCopies();
    for (const RecoveryCopy& copy : copies) {
        QFile file(copy.copyPath);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        // readAll() returns what it got before an error, so the error is checked lest a truncated
        // copy be offered. Skipped copies are neither adopted nor discarded.
        if (file.error() != QFileDevice::NoError)
            continue;
        // Closed before the question, since the answer may move or delete the file, which Windows
        // can refuse while it is open.
        file.close();
        switch (m_controller->userInterface().askToRestore(
            nullptr, copy.info.identifier, copy.info.originalFile, copy.info.displayName, copy.savedAt)) {
        case DocumentUserInterface::RecoveryChoice::Restore: {
            Document* document = m_controller->openRecoveredDocument(
                copy.info.typeName, data, copy.info.originalFile, copy.info.originalIdentity);
            const auto it = document ? m_entries.find(document) : m_entries.end();
            if (it == m_entries.end())
                break; // refused (reported): the copy stays for another try
            // The copy now belongs to the restored document; moved, so that it is never missing.
            if (m_store->adopt(copy, it->key)) {
                // With the hash of the adopted content set, the first tick writes nothing if the
                // document still yields the same bytes.
                it->copyHash = hashOf(data);
            } else {
                // Without adoption a fresh copy is written first, and the old one is discarded
                // only once the new one exists; if the write fails, the old one remains.
                writeCopyNow(document);
                if (m_store->hasCopy(it->key))
                    m_store->discard(copy);
            }
            break;
        }
        case DocumentUserInterface::RecoveryChoice::Discard:
            m_store->discard(copy);
            break;
        case DocumentUserInterface::RecoveryChoice::Later:
            break;
        }
    }
    m_store->releaseAbandoned();
}
