#pragma once

#include "platform/widgets/DocumentType.h"
#include "platform/widgets/DocumentUserInterface.h"
#include "platform/widgets/RecentDocuments.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class Document;
class DocumentFileWatcher;
class FileIdentity;
class QAction;
class QMainWindow;
class QMenu;
class QWidget;

// Runs the document architecture: creates documents through their types' factories, owns the open
// documents, builds and shows their windows, and carries out New, Open, Open Recent, Save, Save As,
// Revert, Close and Quit. Saving is atomic; failed opens leave every document as it was. One controller
// exists per application (sharedDocumentController), created by ApplicationMain or by a test.
// Its parts are in files of their own: DocumentTypeRegistry.cpp (types, extensions, the factory),
// DocumentMenus.cpp (the application's actions, the File menu, Open Recent), DocumentFileCommands.cpp
// (new, open, save, revert, close, quit) and DocumentUserInterface.cpp (the prompts and dialogs);
// DocumentDiskChanges.cpp (files changed by other programs) and Autosaver.cpp (recovered documents).
class DocumentController : public QObject
{
    Q_OBJECT

public:
    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    // The most recently created controller still alive.
    static DocumentController* sharedDocumentController();

    // The first registered type is the one New creates.
    void registerDocumentType(const DocumentType& type);
    QList<DocumentType> documentTypes() const;
    // The extension (without dot) of a type's files; "pelion"-like value of its user default.
    QString fileExtensionOfType(const QString& typeName) const;

    // Replaces the prompts and dialogs; the controller owns it.
    void setUserInterface(std::unique_ptr<DocumentUserInterface> ui);
    DocumentUserInterface& userInterface() const;

    QList<Document*> documents() const;
    Document* documentForFileName(const QString& path) const;
    RecentDocuments& recentDocuments();

    // A new untitled document of the default type, its window shown; null when it failed (reported).
    Document* newDocument();
    // Opens the file, or brings its window to the front when it is open already. Null when the file could
    // not be opened (reported; no window, no other document changed).
    Document* openDocumentWithContentsOfFile(const QString& path);
    // Asks for files and opens them. The dialog starts in the folder of the active window's document,
    // else in the last folder a document was opened from or saved to.
    void openDocument();
    // Where the Open and Save As dialogs start without a document's folder: the folder last used to
    // open or save (the user default lastDocumentFolderKey, registered as the Documents folder), else
    // the home folder when that folder no longer exists.
    QString lastDocumentFolder() const;
    static QString lastDocumentFolderKey();
    // Off: documents opened or saved leave the last document folder as it was (a batch run leaves where
    // the user's dialogs start). On by default.
    void setRemembersLastFolder(bool remembers) { m_remembersLastFolder = remembers; }

    // Saves to the document's file, asking for one when it has none. True when saved.
    bool saveDocument(Document* document);
    bool saveDocumentAs(Document* document);
    // Writes the document to path atomically; on failure reports why, leaves the file and the document's
    // state as they were. Used by save and save as.
    bool saveDocumentToFile(Document* document, const QString& path);
    // Asks for confirmation, reads the file fully, and only then replaces the content.
    bool revertDocumentToSaved(Document* document);
    // Reads the document's file again without asking (the file changed on disk); as revert otherwise.
    bool reloadDocument(Document* document);
    // A new document with the content of a recovery copy, edited, in its window. It belongs to
    // originalFile (empty: untitled) as last read or written with originalIdentity, so a save still
    // notices what another program did to that file since. Null when the content was refused (reported).
    Document* openRecoveredDocument(const QString& typeName, const QByteArray& data,
                                    const QString& originalFile, const FileIdentity& originalIdentity);

    // Watches the open documents' files and offers to reload an unedited document whose file another
    // program changed. Off until the application turns it on.
    void setWatchesDocumentFiles(bool watch);
    // Asks about unsaved changes (Save / Don't Save / Cancel). True when the document may close.
    bool canCloseDocument(Document* document);
    // Closes after canCloseDocument agreed. True when closed.
    bool closeDocument(Document* document);
    // Asks about every edited document; Cancel stops. On success closes all documents and quits the
    // application. True when quitting.
    bool quit();

    // Application-wide actions shared by every document window (New, Open..., Quit).
    QAction* newAction() const;
    QAction* openAction() const;
    QAction* quitAction() const;
    // An application-wide command for the File menu of every document window made from now on, after
    // Open Recent (Open Clinic Folder… for example). Not owned.
    void addFileMenuAction(QAction* action);
    QList<QAction*> fileMenuActions() const;

signals:
    void documentAdded(Document* document);
    void documentRemoved(Document* document);

private:
    friend class Document;

    const DocumentType* typeForName(const QString& name) const;
    const DocumentType* typeForFile(const QString& path) const;
    QString openFilter() const;
    Document* makeDocument(const DocumentType& type);
    // Builds the document's window and shows it: buildWindowContents, then finishWindow. False (the
    // failure reported) when it could not be built.
    bool makeWindow(Document* document);
    // The window with its contents (loadWindowContents) and its File menu, not shown yet.
    bool buildWindowContents(Document* document);
    // windowControllerDidLoadNib and windowWillAppear on the built window, which is then shown.
    bool finishWindow(Document* document);
    QString windowSetUpFailure(Document* document) const;
    // Places a new document window below and to the right of the one opened last, on its screen.
    void cascadeWindow(QMainWindow* window);
    void createApplicationActions();
    void installFileMenu(Document* document, QMainWindow* window);
    void fillRecentMenu(QMenu* menu);
    void removeDocument(Document* document);
    int nextUntitledNumber() const;
    void noteDocumentFolder(const QString& filePath);
    // "“name” is not a <application> document, or it is damaged.": what a refused file is told as; the
    // reader's own reason goes to the details.
    static QString notADocumentMessage(const QString& fileName);
    // Replaces the content with the file's, after checking that the file reads as a whole document.
    bool replaceContentFromFile(Document* document, const QString& title);
    enum class SaveCheck
    {
        Proceed,
        SaveElsewhere,
        Cancel
    };
    // Before a save over the document's own file: asks when another program changed it meanwhile.
    SaveCheck checkFileBeforeSaving(Document* document, const QString& path);

    QList<DocumentType> m_types;
    QList<QPointer<Document>> m_documents;
    std::unique_ptr<DocumentUserInterface> m_ui;
    RecentDocuments m_recent;
    QAction* m_newAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_quitAction = nullptr;
    std::unique_ptr<DocumentFileWatcher> m_fileWatcher;
    QList<QPointer<QAction>> m_fileMenuActions;
    // How often the cascade went back to the top: each start is one step further in, so that windows
    // from different rounds do not cover each other exactly.
    int m_cascadeRestarts = 0;
    bool m_remembersLastFolder = true;
};
