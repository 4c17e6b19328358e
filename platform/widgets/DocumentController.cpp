#include "platform/widgets/DocumentController.h"

#include "platform/core/UserDefaults.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <exception>

namespace {

QPointer<DocumentController>& sharedController()
{
    static QPointer<DocumentController> controller;
    return controller;
}

// The platform's shortcuts for a standard command, with the usual one added: desktops without key
// bindings of their own (and the plain X11 and offscreen platforms) lack some or bind others.
QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey key)
{
    QList<QKeySequence> shortcuts = QKeySequence::keyBindings(key);
    QKeySequence usual;
    switch (key) {
    case QKeySequence::New:
        usual = QKeySequence(Qt::CTRL | Qt::Key_N);
        break;
    case QKeySequence::Open:
        usual = QKeySequence(Qt::CTRL | Qt::Key_O);
        break;
    case QKeySequence::Save:
        usual = QKeySequence(Qt::CTRL | Qt::Key_S);
        break;
    case QKeySequence::SaveAs:
        usual = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        break;
    case QKeySequence::Close:
        usual = QKeySequence(Qt::CTRL | Qt::Key_W);
        break;
    case QKeySequence::Quit:
        usual = QKeySequence(Qt::CTRL | Qt::Key_Q);
        break;
    default:
        break;
    }
    if (!usual.isEmpty() && !shortcuts.contains(usual))
        shortcuts.append(usual);
    return shortcuts;
}

QString quoted(const QString& text)
{
    return QStringLiteral("\u201c%1\u201d").arg(text);
}

// The main window of one document. Closing it (title bar, Close, Quit) goes through the controller, which
// asks about unsaved changes; the document is destroyed once its window has closed.
class DocumentWindow : public QMainWindow
{
public:
    DocumentWindow(DocumentController* controller, Document* document)
        : m_controller(controller), m_document(document)
    {
    }

    // Set once the controller agreed to the close, so the close event does not ask again.
    bool closeApproved = false;
    std::function<void()> didClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!closeApproved && m_document && m_controller && !m_controller->canCloseDocument(m_document)) {
            event->ignore();
            return;
        }
        event->accept();
        QMainWindow::closeEvent(event);
        if (didClose)
            didClose();
    }

private:
    QPointer<DocumentController> m_controller;
    QPointer<Document> m_document;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------

DocumentUserInterface::~DocumentUserInterface() = default;

DocumentUserInterface::SaveChoice DocumentUserInterface::askToSaveChanges(QWidget* parent,
                                                                          const QString& displayName)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(DocumentController::tr("Do you want to save the changes you made in the document %1?")
                    .arg(quoted(displayName)));
    box.setInformativeText(DocumentController::tr("Your changes will be lost if you don\u2019t save them."));
    QPushButton* save = box.addButton(DocumentController::tr("Save"), QMessageBox::AcceptRole);
    QPushButton* dontSave =
        box.addButton(DocumentController::tr("Don\u2019t Save"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    if (box.clickedButton() == dontSave)
        return SaveChoice::DontSave;
    return SaveChoice::Cancel;
}

bool DocumentUserInterface::confirmRevert(QWidget* parent, const QString& displayName)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(DocumentController::tr("Do you want to revert to the most recently saved version of the "
                                       "document %1?")
                    .arg(quoted(displayName)));
    box.setInformativeText(DocumentController::tr("Your current changes will be lost."));
    QPushButton* revert = box.addButton(DocumentController::tr("Revert"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == revert;
}

QStringList DocumentUserInterface::chooseFilesToOpen(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, DocumentController::tr("Open"),
                                         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                         filter);
}

QString DocumentUserInterface::chooseSaveFileName(QWidget* parent, const QString& suggestedPath,
                                                  const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, DocumentController::tr("Save As"), suggestedPath, filter);
}

void DocumentUserInterface::showError(QWidget* parent, const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(message);
    box.exec();
}

// ---------------------------------------------------------------------------------------------------------

DocumentController::DocumentController(QObject* parent)
    : QObject(parent), m_ui(std::make_unique<DocumentUserInterface>())
{
    sharedController() = this;

    m_newAction = new QAction(tr("&New"), this);
    m_newAction->setShortcuts(standardShortcuts(QKeySequence::New));
    connect(m_newAction, &QAction::triggered, this, [this] { newDocument(); });

    m_openAction = new QAction(tr("&Open\u2026"), this);
    m_openAction->setShortcuts(standardShortcuts(QKeySequence::Open));
    connect(m_openAction, &QAction::triggered, this, [this] { openDocument(); });

    m_quitAction = new QAction(tr("&Quit"), this);
    m_quitAction->setShortcuts(standardShortcuts(QKeySequence::Quit));
    m_quitAction->setMenuRole(QAction::QuitRole);
    connect(m_quitAction, &QAction::triggered, this, [this] { quit(); });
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

void DocumentController::registerDocumentType(const DocumentType& type)
{
    m_types.append(type);
}

QList<DocumentType> DocumentController::documentTypes() const
{
    return m_types;
}

QString DocumentController::fileExtensionOfType(const QString& typeName) const
{
    const DocumentType* type = typeForName(typeName);
    if (!type || type->extensionDefaultsKey.isEmpty())
        return {};
    QString extension =
        UserDefaults::standardUserDefaults().stringForKey(type->extensionDefaultsKey).trimmed();
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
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

QAction* DocumentController::newAction() const
{
    return m_newAction;
}

QAction* DocumentController::openAction() const
{
    return m_openAction;
}

QAction* DocumentController::quitAction() const
{
    return m_quitAction;
}

const DocumentType* DocumentController::typeForName(const QString& name) const
{
    for (const DocumentType& type : m_types) {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

const DocumentType* DocumentController::typeForFile(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix();
    for (const DocumentType& type : m_types) {
        const QString extension = fileExtensionOfType(type.name);
        if (!extension.isEmpty() && suffix.compare(extension, Qt::CaseInsensitive) == 0)
            return &type;
    }
    // A file without a known extension is offered to the default type, whose reader decides.
    return m_types.isEmpty() ? nullptr : &m_types.first();
}

QString DocumentController::openFilter() const
{
    QStringList filters;
    for (const DocumentType& type : m_types) {
        const QString extension = fileExtensionOfType(type.name);
        if (!extension.isEmpty())
            filters.append(QStringLiteral("%1 (*.%2)").arg(type.name, extension));
    }
    filters.append(tr("All Files (*)"));
    return filters.join(QStringLiteral(";;"));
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

Document* DocumentController::makeDocument(const DocumentType& type)
{
    Document* document = nullptr;
    guarded(nullptr, tr("The document could not be created."), [&] {
        if (!type.factory)
            throw std::runtime_error("No document class is registered for this document type.");
        document = type.factory();
    });
    if (!document)
        return nullptr;
    document->setParent(this);
    document->m_controller = this;
    document->m_fileType = type.name;
    return document;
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

    const bool built = guarded(
        nullptr,
        tr("The window of the document %1 could not be set up.").arg(quoted(document->displayName())), [&] {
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

void DocumentController::installFileMenu(Document* document, QMainWindow* window)
{
    QMenu* file = window->menuBar()->addMenu(tr("&File"));
    file->addAction(m_newAction);
    file->addAction(m_openAction);
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    connect(recent, &QMenu::aboutToShow, recent, [this, recent] { fillRecentMenu(recent); });
    file->addSeparator();

    QPointer<Document> target(document);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, auto&& slot) {
        QAction* action = file->addAction(text);
        if (key != QKeySequence::UnknownKey)
            action->setShortcuts(standardShortcuts(key));
        connect(action, &QAction::triggered, window, [target, text, slot] {
            if (target)
                guarded(target->window(), QString(text).remove(QLatin1Char('&')),
                        [&] { slot(target.data()); });
        });
        return action;
    };
    add(tr("&Close"), QKeySequence::Close, [this](Document* d) { closeDocument(d); });
    add(tr("&Save"), QKeySequence::Save, [this](Document* d) { saveDocument(d); });
    add(tr("Save &As\u2026"), QKeySequence::SaveAs, [this](Document* d) { saveDocumentAs(d); });
    QAction* revert = add(tr("Re&vert to Saved"), QKeySequence::UnknownKey,
                          [this](Document* d) { revertDocumentToSaved(d); });
    auto updateRevert = [revert, target] {
        if (target)
            revert->setEnabled(!target->fileName().isEmpty() && target->isDocumentEdited());
    };
    updateRevert();
    connect(document, &Document::documentEditedChanged, revert, updateRevert);
    connect(document, &Document::fileNameChanged, revert, updateRevert);
    file->addSeparator();
    file->addAction(m_quitAction);
}

void DocumentController::fillRecentMenu(QMenu* menu)
{
    menu->clear();
    const QStringList files = m_recent.fileNames();
    for (const QString& path : files) {
        QAction* action = menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { openDocumentWithContentsOfFile(path); });
    }
    if (!files.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(tr("Clear Menu"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { m_recent.clear(); });
}

void DocumentController::removeDocument(Document* document)
{
    if (!m_documents.removeAll(document))
        return;
    emit documentRemoved(document);
    document->deleteLater();
}

Document* DocumentController::newDocument()
{
    if (m_types.isEmpty())
        return nullptr;
    Document* document = makeDocument(m_types.first());
    if (!document)
        return nullptr;
    document->m_untitledNumber = nextUntitledNumber();
    m_documents.append(document);
    if (!makeWindow(document)) {
        m_documents.removeAll(document);
        delete document;
        return nullptr;
    }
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
    const QString title = tr("The document %1 could not be opened.").arg(quoted(info.fileName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui->showError(nullptr, title, file.errorString());
        return nullptr;
    }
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
    document->m_fileName = info.canonicalFilePath();

    bool loaded = false;
    QString reason;
    try {
        loaded = document->loadDataRepresentation(data, type->name);
    } catch (const std::exception& e) {
        reason = detail::describeException(e);
    } catch (...) {
        reason = tr("An unexpected internal error occurred.");
    }
    if (!loaded) {
        delete document;
        if (reason.isEmpty())
            reason = tr("The file is not a %1, or it is damaged.").arg(type->name);
        m_ui->showError(nullptr, title, reason);
        return nullptr;
    }

    m_documents.append(document);
    if (!makeWindow(document)) {
        m_documents.removeAll(document);
        delete document;
        return nullptr;
    }
    m_recent.noteNewRecentDocument(document->fileName());
    emit documentAdded(document);
    return document;
}

void DocumentController::openDocument()
{
    QWidget* parent = QApplication::activeWindow();
    const QStringList files = m_ui->chooseFilesToOpen(parent, openFilter());
    for (const QString& path : files)
        openDocumentWithContentsOfFile(path);
}

bool DocumentController::saveDocument(Document* document)
{
    if (!document)
        return false;
    if (document->fileName().isEmpty())
        return saveDocumentAs(document);
    return saveDocumentToFile(document, document->fileName());
}

bool DocumentController::saveDocumentAs(Document* document)
{
    if (!document)
        return false;
    const QString extension = fileExtensionOfType(document->fileType());
    QString suggested = document->fileName();
    if (suggested.isEmpty()) {
        suggested =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(extension.isEmpty() ? document->displayName()
                                              : document->displayName() + QLatin1Char('.') + extension);
    }
    QString filter = tr("All Files (*)");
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
    const QString title = tr("The document %1 could not be saved as %2.")
                              .arg(quoted(document->displayName()), quoted(info.fileName()));
    // Two windows on one file would overwrite each other's saves.
    if (Document* other = documentForFileName(path); other && other != document) {
        m_ui->showError(document->window(), title,
                        tr("The file is open in another window. Close that window first, "
                           "or save under another name."));
        return false;
    }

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

    // The old file stays untouched until the new content is completely on disk.
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        m_ui->showError(document->window(), title, file.errorString());
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        m_ui->showError(document->window(), title, error);
        return false;
    }

    const QString saved = QFileInfo(info.absoluteFilePath()).canonicalFilePath();
    const bool renamed = saved != document->m_fileName;
    document->m_fileName = saved;
    document->updateChangeCount(Document::ChangeCleared);
    document->updateWindowTitle();
    m_recent.noteNewRecentDocument(saved);
    if (renamed)
        emit document->fileNameChanged(saved);
    return true;
}

bool DocumentController::revertDocumentToSaved(Document* document)
{
    if (!document || document->fileName().isEmpty())
        return false;
    if (!m_ui->confirmRevert(document->window(), document->displayName()))
        return false;

    const QString title = tr("The document %1 could not be reverted.").arg(quoted(document->displayName()));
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
    auto load = [&](Document* target) {
        bool ok = false;
        try {
            ok = target->loadDataRepresentation(data, document->fileType());
        } catch (const std::exception& e) {
            reason = detail::describeException(e);
        } catch (...) {
            reason = tr("An unexpected internal error occurred.");
        }
        if (!ok && reason.isEmpty())
            reason = tr("The file is not a %1, or it is damaged.").arg(document->fileType());
        return ok;
    };
    if (type && type->factory) {
        std::unique_ptr<Document> scratch;
        try {
            scratch.reset(type->factory());
        } catch (...) {
        }
        if (scratch && !load(scratch.get())) {
            m_ui->showError(document->window(), title, reason);
            return false;
        }
    }
    if (!load(document)) {
        m_ui->showError(document->window(), title, reason);
        return false;
    }
    document->updateChangeCount(Document::ChangeCleared);
    guarded(document->window(), title, [&] { document->documentDidRevert(); });
    return true;
}

bool DocumentController::canCloseDocument(Document* document)
{
    if (!document || !document->isDocumentEdited())
        return true;
    if (QMainWindow* window = document->window()) {
        window->raise();
        window->activateWindow();
    }
    switch (m_ui->askToSaveChanges(document->window(), document->displayName())) {
    case DocumentUserInterface::SaveChoice::Save:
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
    if (window && window->isVisible()) {
        window->closeApproved = true;
        window->close();
    }
    removeDocument(document);
    return true;
}

bool DocumentController::quit()
{
    const QList<Document*> open = documents();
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
