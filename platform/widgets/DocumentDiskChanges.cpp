// The document controller's side of files that change on disk behind its back: the check before a
// save replaces a file, the reload offer, and the questions they ask.
#include "platform/core/FileIdentity.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/DocumentFileWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <sys/stat.h>

namespace {

// The settling time of a burst of file events (an editor writing a file in several steps).
constexpr int kSettleMs = 300;

} // namespace

DocumentUserInterface::ChangedFileChoice
DocumentUserInterface::askAboutChangedFile(QWidget* parent, const QString& displayName, const QString& path)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(DocumentController::tr("The file of the document %1 was changed by another program since "
                                       "you opened or last saved it.")
                    .arg(quotedDocumentName(displayName)));
    box.setInformativeText(
        DocumentController::tr("Saving now replaces the changes made to %1. Save the document under "
                               "another name to keep both versions.")
            .arg(QDir::toNativeSeparators(path)));
    QPushButton* overwrite = box.addButton(DocumentController::tr("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box.addButton(DocumentController::tr("Save As\u2026"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Return picks Save As, which keeps both versions, and Escape or closing the box counts as
    // Cancel. Overwriting takes a deliberate click.
    box.setDefaultButton(saveAs);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return ChangedFileChoice::Overwrite;
    if (box.clickedButton() == saveAs)
        return ChangedFileChoice::SaveAs;
    return ChangedFileChoice::Cancel;
}

bool DocumentUserInterface::offerReload(QWidget* parent, const QString& displayName, const QString& path)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setText(DocumentController::tr("The file of the document %1 was changed by another program.")
                    .arg(quotedDocumentName(displayName)));
    box.setInformativeText(
        DocumentController::tr("Do you want to reload it from %1?").arg(QDir::toNativeSeparators(path)));
    QPushButton* reload = box.addButton(DocumentController::tr("Reload"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(DocumentController::tr("Keep This Version"), QMessageBox::RejectRole);
    box.setDefaultButton(reload);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == reload;
}

DocumentController::SaveCheck DocumentController::checkFileBeforeSaving(Document* document,
                                                                        const QString& path)
{
    // Only a save over the document's own file can replace what another program wrote there; a save
    // elsewhere asked in its file dialog.
    const QString own = document->fileName();
    // The plain comparison works because opening and saving store the file name in canonical form.
    // If the file has been deleted, canonicalFilePath() is empty, differs from the name, and the
    // save goes ahead without a question.
    if (own.isEmpty() || QFileInfo(path).canonicalFilePath() != own)
        return SaveCheck::Proceed;
    switch (FileIdentity::compare(own, document->fileIdentity())) {
    case FileIdentity::DiskState::Same:
    case FileIdentity::DiskState::Missing:
    // A file that cannot even be read will not be written either: the save itself reports why.
    case FileIdentity::DiskState::Unreadable:
        return SaveCheck::Proceed;
    case FileIdentity::DiskState::Changed:
        break;
    }
    switch (m_ui->askAboutChangedFile(document->window(), document->displayName(), own)) {
    case DocumentUserInterface::ChangedFileChoice::Overwrite:
        return SaveCheck::Proceed;
    case DocumentUserInterface::ChangedFileChoice::SaveAs:
        return SaveCheck::SaveElsewhere;
    case DocumentUserInterface::ChangedFileChoice::Cancel:
        break;
    }
    return SaveCheck::Cancel;
}

bool DocumentController::reloadDocument(Document* document)
{
    if (!document || document->fileName().isEmpty())
        return false;
    return replaceContentFromFile(
        document,
        tr("The document %1 could not be reloaded.").arg(quotedDocumentName(document->displayName())));
}

void DocumentController::setWatchesDocumentFiles(bool watch)
{
    // Turning the watch on twice keeps the existing watcher with what it has already seen. Turning
    // it off destroys the watcher, which also ends its connections to the controller and the
    // documents.
    if (watch && !m_fileWatcher)
        m_fileWatcher = std::make_unique<DocumentFileWatcher>(this);
    else if (!watch)
        m_fileWatcher.reset();
}

// ---------------------------------------------------------------------------------------------------------

DocumentFileWatcher::DocumentFileWatcher(DocumentController* controller) : m_controller(controller)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { checkNow(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { schedule(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { schedule(); });
    // Runs once for a document, whether it was open before the watcher or is added later. A save
    // under a new name emits fileNameChanged, which moves the watch to the new file.
    auto follow = [this](Document* document) {
        // What the document itself writes or reads is the state it knows: no offer for that.
        connect(document, &Document::fileNameChanged, this, [this] { watchOpenFiles(); });
        watchOpenFiles();
    };
    connect(controller, &DocumentController::documentAdded, this, follow);
    connect(controller, &DocumentController::documentRemoved, this, [this](Document* document) {
        // The entry is keyed by the document's address. Left behind, it could be taken for the
        // state of a later document created at the same address.
        m_seen.remove(document);
        watchOpenFiles();
    });
    // Documents opened before the watcher existed send no documentAdded any more, so they are
    // followed here.
    for (Document* document : controller->documents())
        follow(document);
}

void DocumentFileWatcher::schedule()
{
    // Starting a running timer begins its interval anew: events at 0, 100 and 250 ms lead to one
    // check at 550 ms.
    m_settle.start();
}

void DocumentFileWatcher::watchOpenFiles()
{
    QStringList wanted;
    for (Document* document : m_controller->documents()) {
        if (document->fileName().isEmpty())
            continue;
        // The folder is watched along with the file. When a program replaces the file by a rename,
        // the file's own watch is lost, but the folder still reports the change, and checkNow()
        // then adds the file again.
        wanted << document->fileName() << QFileInfo(document->fileName()).absolutePath();
    }
    // Two documents in one folder both ask for it: /d/a and /d/b give /d/a, /d and /d/b.
    wanted.removeDuplicates();
    QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : std::as_const(watched)) {
        if (!wanted.contains(path))
            m_watcher.removePath(path);
    }
    watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : std::as_const(wanted)) {
        // A file replaced by a rename dropped out of the watch; it is watched again once it is back.
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

void DocumentFileWatcher::checkNow()
{
    // The reload question runs its own event loop, in which the timer can fire again. Instead of
    // opening a second question, the check puts itself off by another interval until the first one
    // is answered.
    if (m_asking) {
        schedule();
        return;
    }
    watchOpenFiles();
    const QList<Document*> documents = m_controller->documents();
    for (Document* document : documents) {
        // An untitled document has nothing on disk to look at, and without a recorded identity
        // there is no known state to compare the file with.
        const QString path = document->fileName();
        if (path.isEmpty() || document->fileIdentity().isNull())
            continue;
        struct stat info;
        Stamp stamp;
        // Size and modification time in nanoseconds make a cheap first test: 5 s and 7 ns become
        // 5000000007. The seconds are widened to 64 bits before the multiplication so that it
        // cannot overflow a narrower type.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            stamp = {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
        const auto seen = m_seen.constFind(document);
        const bool unchangedSinceLastLook = seen != m_seen.cend() && *seen == stamp;
        // Stored before any question is asked, so a declined offer does not come back at the next
        // event; it takes another change of size or time. An edited document gets no offer, and
        // its save asks through checkFileBeforeSaving() instead.
        m_seen.insert(document, stamp);
        if (unchangedSinceLastLook || stamp.size < 0 || document->isDocumentEdited())
            continue;
        // The document's own save also changes the stamp, but the identity recorded by that save
        // still matches the file, so no offer follows.
        if (FileIdentity::compare(path, document->fileIdentity()) != FileIdentity::DiskState::Changed)
            continue;
        QPointer<Document> target(document);
        m_asking = true;
        const bool reload =
            m_controller->userInterface().offerReload(document->window(), document->displayName(), path);
        m_asking = false;
        // The document may have been edited or closed while the question was up.
        if (reload && target && !target->isDocumentEdited())
            m_controller->reloadDocument(target.data());
    }
}
