/*
 * Carries out the commands that create, open, save, revert and close documents, and quitting.
 * Reading and writing follow one pattern: the risky work is done first, and the document's name,
 * identity and edited state are updated only once it has succeeded. A new or opened document joins
 * the controller's list before its window is shown, and is taken off and deleted if that fails.
 * Saving and closing first let the document commit what its window still holds. Quitting asks
 * about the documents one by one before it closes the first.
 */
#include "platform/core/SafeFileWriter.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/DocumentFileWatcher.h"
#include "platform/widgets/DocumentWindow.h"
#include "platform/widgets/Guarded.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <exception>
#include <functional>
#include <future>
#include <memory>

QString DocumentController::notADocumentMessage(const QString& fileName)
{
    return tr("%1 is not a %2 document, or it is damaged.")
        .arg(quotedDocumentName(fileName), QGuiApplication::applicationDisplayName());
}

Document* DocumentController::newDocument()
{
    if (m_types.isEmpty())
        return nullptr;
    Document* document = makeDocument(m_types.first());
    if (!document)
        return nullptr;
    // The document is not in the list yet, so its own number is not counted among those in use.
    document->m_untitledNumber = nextUntitledNumber();
    m_documents.append(document);
    if (!makeWindow(document)) {
        m_documents.removeAll(document);
        delete document;
        return nullptr;
    }
    // Announced only once the window stands, so receivers never see a document that is deleted
    // again because its window failed.
    emit documentAdded(document);
    return document;
}

Document* DocumentController::openDocumentWithContentsOfFile(const QString& path)
{
    if (Document* open = documentForFileName(path)) {
        if (QMainWindow* window = open->window()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        return open;
    }

    const QFileInfo info(path);
    const QString title = tr("The document %1 could not be opened.").arg(quotedDocumentName(info.fileName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui->showError(nullptr, title, file.errorString());
        return nullptr;
    }
    // readAll() returns what it got even when reading breaks off, so only the error state tells a
    // short read from a complete file.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_ui->showError(nullptr, title, file.errorString());
        return nullptr;
    }
    file.close();

    const DocumentType* type = typeForFile(path);
    if (!type) {
        m_ui->showError(nullptr, title, tr("The application has no document type for this file."));
        return nullptr;
    }
    Document* document = makeDocument(*type);
    if (!document)
        return nullptr;
    // Set before the content is loaded, so the document knows its file while it decodes. The
    // canonical form is what later comparisons with this name rely on.
    document->m_fileName = info.canonicalFilePath();

    bool loaded = false;
    QString reason;
    // Runs one loading step and turns an exception into a reason for the alert. A step that
    // returns false leaves the reason empty, and the alert then carries only the general message.
    auto load = [&](auto&& step) {
        try {
            loaded = step();
        } catch (const std::exception& e) {
            reason = detail::describeException(e);
        } catch (...) {
            reason = tr("An unexpected internal error occurred.");
        }
    };
    const bool besideWindow = document->decodesBesideWindow();
    bool built = true;
    if (besideWindow) {
        // A long series takes as long to decode, and its bytes about as long to hash, as the window takes
        // to build: all at once. The futures are always waited for before the document can go. Where no
        // thread can be started, the deferred policy lets the work run here, at get(), instead of failing.
        constexpr auto policy = std::launch::async | std::launch::deferred;
        // The path and the bytes are captured by value, so the worker has its own handle on them;
        // copying a QByteArray shares the data instead of duplicating it.
        std::future<FileIdentity> identity =
            std::async(policy, [path, data] { return FileIdentity::ofContent(path, data); });
        // The worker only decodes. What it returns is a function that puts the result into the
        // document, and that function is called on this thread after the window is built.
        std::future<std::function<bool()>> decoding = std::async(policy, [document, data, name = type->name] {
            return document->decodeDataRepresentation(data, name);
        });
        built = buildWindowContents(document);
        document->m_fileIdentity = identity.get();
        // The first call waits for the worker and the second applies the result. An exception
        // thrown while decoding is stored in the future and comes out of get(), so it has to be
        // called inside load.
        load([&] { return decoding.get()(); });
    } else {
        // Here the order is reversed: the content is loaded first, and makeWindow() builds the
        // window for it further down.
        document->m_fileIdentity = FileIdentity::ofContent(path, data);
        load([&] { return document->loadDataRepresentation(data, type->name); });
    }
    if (!loaded) {
        delete document;
        m_ui->showError(nullptr, title, notADocumentMessage(info.fileName()), reason);
        return nullptr;
    }

    m_documents.append(document);
    // In the parallel case the window has its contents already and only finishWindow() is left;
    // otherwise makeWindow() does both stages. A window that failed to build skips either.
    if (!built || !(besideWindow ? finishWindow(document) : makeWindow(document))) {
        m_documents.removeAll(document);
        delete document;
        return nullptr;
    }
    // Recent files and the last folder are noted only after complete success, so a file that was
    // refused leaves no trace in them.
    m_recent.noteNewRecentDocument(document->fileName());
    noteDocumentFolder(document->fileName());
    emit documentAdded(document);
    return document;
}

void DocumentController::openDocument()
{
    QWidget* parent = QApplication::activeWindow();
    QString folder;
    // Looks for the document whose window is active. When no window is active, the document is
    // untitled or its folder is gone, folder stays empty and the last used one takes over.
    for (Document* document : documents()) {
        if (parent && document->window() == parent && !document->fileName().isEmpty()) {
            const QFileInfo file(document->fileName());
            if (file.absoluteDir().exists())
                folder = file.absolutePath();
        }
    }
    if (folder.isEmpty())
        folder = lastDocumentFolder();
    const QStringList files = m_ui->chooseFilesToOpen(parent, folder, openFilter());
    // The files are opened independently: one that fails has been reported and does not keep the
    // rest from opening.
    for (const QString& path : files)
        openDocumentWithContentsOfFile(path);
}

bool DocumentController::saveDocument(Document* document)
{
    // A false result from commitEditing() ends the save before anything is asked or written. An
    // untitled document passes this step again in saveDocumentAs(), so a second call with nothing
    // left to commit has to be harmless.
    if (!document || !document->commitEditing(Document::EditingPurpose::Save))
        return false;
    if (document->fileName().isEmpty())
        return saveDocumentAs(document);
    return saveDocumentToFile(document, document->fileName());
}

bool DocumentController::saveDocumentAs(Document* document)
{
    if (!document || !document->commitEditing(Document::EditingPurpose::Save))
        return false;
    const QString extension = fileExtensionOfType(document->fileType());
    // A titled document is offered its own file again; a new one a name from its content, in the folder
    // last used.
    QString suggested = document->fileName();
    if (suggested.isEmpty() || !QFileInfo(suggested).absoluteDir().exists()) {
        // completeBaseName() cuts only the last suffix: scan.2.abc whose folder has vanished is
        // offered as scan.2 plus the type's extension, in the last used folder. An untitled
        // document without a suggestion falls back to its display name.
        QString name = document->fileName().isEmpty() ? document->suggestedFileBaseName()
                                                      : QFileInfo(document->fileName()).completeBaseName();
        if (name.isEmpty())
            name = document->displayName();
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        suggested = QDir(lastDocumentFolder()).filePath(name);
    }
    QString filter = tr("All Files (*)");
    // A type named Text with the extension txt gives "Text (*.txt);;All Files (*)", so its own
    // files are listed first.
    if (!extension.isEmpty())
        filter = QStringLiteral("%1 (*.%2);;%3").arg(document->fileType(), extension, filter);
    QString path = m_ui->chooseSaveFileName(document->window(), suggested, filter);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty() && !extension.isEmpty())
        path += QLatin1Char('.') + extension;
    return saveDocumentToFile(document, path);
}

bool DocumentController::saveDocumentToFile(Document* document, const QString& path)
{
    if (!document)
        return false;
    const QFileInfo info(path);
    const QString title =
        tr("The document %1 could not be saved as %2.")
            .arg(quotedDocumentName(document->displayName()), quotedDocumentName(info.fileName()));
    // Two windows on one file would overwrite each other's saves.
    if (Document* other = documentForFileName(path); other && other != document) {
        m_ui->showError(document->window(), title,
                        tr("The file is open in another window. Close that window first, "
                           "or save under another name."));
        return false;
    }
    // Asked before the content is produced, so that a cancelled save costs nothing. Save As goes
    // back to the file dialog, and the name chosen there comes through this method again with the
    // same checks.
    switch (checkFileBeforeSaving(document, info.absoluteFilePath())) {
    case SaveCheck::Proceed:
        break;
    case SaveCheck::SaveElsewhere:
        return saveDocumentAs(document);
    case SaveCheck::Cancel:
        return false;
    }

    // documentWillSave() runs before the content is taken, so what it changes is still part of the
    // file. An exception from either call ends the save while the old file is untouched.
    QByteArray data;
    QString reason;
    try {
        document->documentWillSave();
        data = document->dataRepresentationOfType(document->fileType());
    } catch (const std::exception& e) {
        reason = detail::describeException(e);
    } catch (...) {
        reason = tr("An unexpected internal error occurred.");
    }
    if (!reason.isEmpty()) {
        m_ui->showError(document->window(), title, reason);
        return false;
    }

    // The old file stays untouched until the new content is completely on disk; on failure the document
    // stays edited and the alert says what the system said ("No space left on device").
    QString error;
    if (!SafeFileWriter::writeFile(info.absoluteFilePath(), data, &error)) {
        m_ui->showError(document->window(), title, error);
        return false;
    }

    // Resolved only after writing, because a new file has no canonical path until it exists.
    const QString saved = QFileInfo(info.absoluteFilePath()).canonicalFilePath();
    const bool renamed = saved != document->m_fileName;
    document->m_fileName = saved;
    // The identity comes from the bytes just written, so a later change by another program shows
    // up as a difference from them.
    document->m_fileIdentity = FileIdentity::ofContent(saved, data);
    document->updateChangeCount(Document::ChangeCleared);
    document->updateWindowTitle();
    m_recent.noteNewRecentDocument(saved);
    noteDocumentFolder(saved);
    // Sent last, when name, identity and edited state agree, because the file watcher reads the
    // name in its handler. The first save of an untitled document counts as a rename too.
    if (renamed)
        emit document->fileNameChanged(saved);
    return true;
}

bool DocumentController::revertDocumentToSaved(Document* document)
{
    if (!document || document->fileName().isEmpty())
        return false;
    // The confirmation is what sets this apart from reloadDocument(); both then replace the
    // content in the same way.
    if (!m_ui->confirmRevert(document->window(), document->displayName()))
        return false;
    return replaceContentFromFile(
        document,
        tr("The document %1 could not be reverted.").arg(quotedDocumentName(document->displayName())));
}

bool DocumentController::replaceContentFromFile(Document* document, const QString& title)
{
    QFile file(document->fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui->showError(document->window(), title, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_ui->showError(document->window(), title, file.errorString());
        return false;
    }

    // The file is first read into a scratch document of the same type, so that a damaged file cannot
    // leave the open document half replaced.
    const DocumentType* type = typeForName(document->fileType());
    QString reason;
    // Used for the trial and for the real load, with one shared reason, so whichever fails first
    // supplies the text of the alert.
    auto load = [&](Document* target) {
        bool ok = false;
        try {
            ok = target->loadDataRepresentation(data, document->fileType());
        } catch (const std::exception& e) {
            reason = detail::describeException(e);
        } catch (...) {
            reason = tr("An unexpected internal error occurred.");
        }
        return ok;
    };
    // The trial needs a known type with a factory that delivers an object. Without one it is
    // skipped, and the load into the open document is the first reading of the data.
    if (type && type->factory) {
        std::unique_ptr<Document> scratch;
        try {
            scratch.reset(type->factory());
        } catch (...) {
        }
        if (scratch && !load(scratch.get())) {
            m_ui->showError(document->window(), title,
                            notADocumentMessage(QFileInfo(document->fileName()).fileName()), reason);
            return false;
        }
    }
    if (!load(document)) {
        m_ui->showError(document->window(), title,
                        notADocumentMessage(QFileInfo(document->fileName()).fileName()), reason);
        return false;
    }
    // Name and window stay as they are; only the identity and the edited state move to what was
    // just read. A later save or disk check then compares with this version.
    document->m_fileIdentity = FileIdentity::ofContent(document->fileName(), data);
    document->updateChangeCount(Document::ChangeCleared);
    // The result is ignored on purpose: the content has been replaced by now, so a failure in the
    // hook does not turn the revert into a failed one.
    guarded(document->window(), title, [&] { document->documentDidRevert(); });
    return true;
}

bool DocumentController::canCloseDocument(Document* document)
{
    if (!document)
        return true;
    // What the window still holds counts before the question about unsaved changes.
    if (!document->commitEditing(Document::EditingPurpose::Close))
        return false;
    if (!document->isDocumentEdited())
        return true;
    if (QMainWindow* window = document->window()) {
        window->raise();
        window->activateWindow();
    }
    switch (m_ui->askToSaveChanges(document->window(), document->displayName())) {
    case DocumentUserInterface::SaveChoice::Save:
        // A save that fails or is cancelled in the file dialog returns false, which keeps the
        // document open with its changes.
        return saveDocument(document);
    case DocumentUserInterface::SaveChoice::DontSave:
        return true;
    case DocumentUserInterface::SaveChoice::Cancel:
        break;
    }
    return false;
}

bool DocumentController::closeDocument(Document* document)
{
    if (!document || !canCloseDocument(document))
        return false;
    auto* window = static_cast<DocumentWindow*>(document->window());
    // The cast relies on buildWindowContents(), which gives a document a DocumentWindow. The flag
    // has to be set before close(), since the question about unsaved changes has already been
    // answered.
    if (window && window->isVisible()) {
        window->closeApproved = true;
        window->close();
    }
    // If the window's callback has already removed the document, this call does nothing. The
    // pointer still holds then, because deletion waits for the event loop.
    removeDocument(document);
    return true;
}

bool DocumentController::quit()
{
    const QList<Document*> open = documents();
    // All questions come before the first window closes, so Cancel at the third document leaves
    // the first two open as well. What was saved on the way stays saved.
    for (Document* document : open) {
        if (!canCloseDocument(document))
            return false;
    }
    for (Document* document : open) {
        auto* window = static_cast<DocumentWindow*>(document->window());
        if (window && window->isVisible()) {
            window->closeApproved = true;
            window->close();
        }
        removeDocument(document);
    }
    QCoreApplication::quit();
    return true;
}
