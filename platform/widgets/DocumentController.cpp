#include "platform/widgets/DocumentController.h"

#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentFileWatcher.h"
#include "platform/widgets/DocumentWindow.h"
#include "platform/widgets/Guarded.h"

#include <QFileInfo>
#include <QMainWindow>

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

int DocumentController::nextUntitledNumber() const
{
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
    auto* window = new DocumentWindow(this, document);
    QPointer<Document> owner(document);
    window->didClose = [this, owner] {
        if (owner)
            removeDocument(owner.data());
    };
    document->m_window = window;
    const QString interfaceName = document->windowNibName();
    window->setObjectName(interfaceName.isEmpty() ? QStringLiteral("DocumentWindow") : interfaceName);
    installFileMenu(document, window);

    const bool built = guarded(nullptr,
                               tr("The window of the document %1 could not be set up.")
                                   .arg(quotedDocumentName(document->displayName())),
                               [&] {
                                   document->loadWindowContents(window);
                                   document->windowControllerDidLoadNib(window);
                                   document->windowWillAppear(window);
                               });
    if (!built)
        return false;
    document->updateWindowTitle();
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void DocumentController::removeDocument(Document* document)
{
    if (!m_documents.removeAll(document))
        return;
    emit documentRemoved(document);
    document->deleteLater();
}
