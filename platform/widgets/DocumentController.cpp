/*
 * Keeps the list of open documents, builds and places their windows, and takes documents out again
 * when they close. A window is made in two stages, first its contents and File menu, then the
 * document's hooks and its display, and a caller can do other work between them. The list holds
 * guarded pointers, and lookups go through documents(), which leaves out entries whose object is
 * gone.
 */
#include "platform/widgets/DocumentController.h"

#include "platform/core/UserDefaults.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentFileWatcher.h"
#include "platform/widgets/DocumentWindow.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/SystemFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>

namespace {

QPointer<DocumentController>& sharedController()
{
    static QPointer<DocumentController> controller;
    return controller;
}

} // namespace

DocumentController::DocumentController(QObject* parent)
    : QObject(parent), m_ui(std::make_unique<DocumentUserInterface>())
{
    sharedController() = this;
    UserDefaults::standardUserDefaults().registerDefaults(
        {{lastDocumentFolderKey(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)}});

    createApplicationActions();
}

DocumentController::~DocumentController()
{
    for (const QPointer<Document>& document : std::as_const(m_documents))
        delete document.data();
}

DocumentController* DocumentController::sharedDocumentController()
{
    return sharedController().data();
}

void DocumentController::setUserInterface(std::unique_ptr<DocumentUserInterface> ui)
{
    // A null argument installs the default implementation, so m_ui is never null and
    // userInterface() can dereference it without a check.
    m_ui = ui ? std::move(ui) : std::make_unique<DocumentUserInterface>();
}

DocumentUserInterface& DocumentController::userInterface() const
{
    return *m_ui;
}

QList<Document*> DocumentController::documents() const
{
    QList<Document*> open;
    for (const QPointer<Document>& document : m_documents) {
        if (document)
            open.append(document.data());
    }
    return open;
}

Document* DocumentController::documentForFileName(const QString& path) const
{
    // canonicalFilePath() resolves symbolic links, so a file is also found by another path that
    // leads to it. It is empty for a file that does not exist; without the check below, two
    // missing files would compare as equal.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return nullptr;
    for (Document* document : documents()) {
        if (!document->fileName().isEmpty() && QFileInfo(document->fileName()).canonicalFilePath() == wanted)
            return document;
    }
    return nullptr;
}

RecentDocuments& DocumentController::recentDocuments()
{
    return m_recent;
}

QString DocumentController::lastDocumentFolderKey()
{
    return QStringLiteral("Last Document Folder");
}

QString DocumentController::lastDocumentFolder() const
{
    // A folder that is gone would make the file dialogs take its name for a file name.
    const QString folder = UserDefaults::standardUserDefaults().stringForKey(lastDocumentFolderKey());
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

void DocumentController::noteDocumentFolder(const QString& filePath)
{
    if (!m_remembersLastFolder)
        return;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!folder.isEmpty())
        UserDefaults::standardUserDefaults().setObject(folder, lastDocumentFolderKey());
}

int DocumentController::nextUntitledNumber() const
{
    // The lowest free number is taken: with untitled documents 1 and 3 open the result is 2, with
    // none it is 1. Documents that have a file do not count, so saving one frees its number.
    QList<int> used;
    for (Document* document : documents()) {
        if (document->fileName().isEmpty())
            used.append(document->m_untitledNumber);
    }
    int number = 1;
    while (used.contains(number))
        ++number;
    return number;
}

bool DocumentController::makeWindow(Document* document)
{
    return buildWindowContents(document) && finishWindow(document);
}

QString DocumentController::windowSetUpFailure(Document* document) const
{
    return tr("The window of the document %1 could not be set up.")
        .arg(quotedDocumentName(document->displayName()));
}

bool DocumentController::buildWindowContents(Document* document)
{
    SystemFonts::awaitLoad();
    auto* window = new DocumentWindow(this, document);
    QPointer<Document> owner(document);
    // The window may report its closing after the document is gone, so the callback tests a
    // QPointer instead of keeping the raw pointer.
    window->didClose = [this, owner] {
        if (owner)
            removeDocument(owner.data());
    };
    document->m_window = window;
    const QString interfaceName = document->windowNibName();
    window->setObjectName(interfaceName.isEmpty() ? QStringLiteral("DocumentWindow") : interfaceName);
    // The contents first: the menu bar's first icon waits for Qt's image plug-ins, which load beside the
    // start-up meanwhile.
    if (!guarded(nullptr, windowSetUpFailure(document), [&] { document->loadWindowContents(window); }))
        return false;
    installFileMenu(document, window);
    return true;
}

bool DocumentController::finishWindow(Document* document)
{
    QMainWindow* window = document->window();
    const bool built = guarded(nullptr, windowSetUpFailure(document), [&] {
        document->windowControllerDidLoadNib(window);
        document->windowWillAppear(window);
    });
    if (!built)
        return false;
    document->updateWindowTitle();
    cascadeWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void DocumentController::cascadeWindow(QMainWindow* window)
{
    QWidget* previous = nullptr;
    for (Document* other : documents()) {
        if (other->window() && other->window() != window && other->window()->isVisible())
            previous = other->window();
    }
    if (!previous)
        return;
    // One title bar's height down and across from the window opened last, so that both titles show;
    // back to the screen's top left corner where the new window would leave the screen.
    const QRect available = previous->screen()->availableGeometry();
    const QSize frame = previous->frameGeometry().size() - previous->size();
    const int step = qMax(24, previous->geometry().top() - previous->frameGeometry().top());
    // WA_Resized tells that the window was given an explicit size; without one the size hint
    // stands in. The frame is borrowed from the previous window, because a window not shown yet
    // has no frame of its own to measure.
    const QSize size = (window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint()) + frame;
    QPoint next = previous->pos() + QPoint(step, step);
    // With a step of 30 the restarts land 0, 30, 60 and 90 pixels in from the corner, then at 0
    // again. A window that does not fit there goes to the corner itself.
    if (!available.contains(QRect(next, size)))
        next =
            available.topLeft() + QPoint(step, step) * ((m_cascadeRestarts++ % 4) + 1) - QPoint(step, step);
    if (!available.contains(QRect(next, size)))
        next = available.topLeft();
    window->move(next);
}

void DocumentController::removeDocument(Document* document)
{
    // The window's callback and closeDocument() can both arrive here for one document; the second
    // call finds it off the list and stops, so the signal goes out once.
    if (!m_documents.removeAll(document))
        return;
    emit documentRemoved(document);
    // Deferred, because the call can come from the closing window's own callback, while code
    // further up the stack still uses the document.
    document->deleteLater();
}
