#pragma once

#include "platform/core/FileIdentity.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QMainWindow;
class QMenuBar;
class QUndoStack;
class DocumentController;

// One document of a document-based application: its file name, its change count and its window. A
// subclass supplies the content (dataRepresentationOfType / loadDataRepresentation) and builds the
// window's contents. The DocumentController creates documents through the factory registered for their
// type, owns them, and runs the file operations (new, open, save, revert, close); the document owns its
// window and destroys it with itself.
//
// Order of events: the document is constructed; a document opened from a file gets
// loadDataRepresentation BEFORE its window exists; then the controller builds the window:
// loadWindowContents (the subclass's setupUi and outlets), windowControllerDidLoadNib, windowWillAppear,
// then the window is shown. A document that decodesBesideWindow is opened with its file decoded on
// another thread (decodeDataRepresentation) while loadWindowContents runs, and takes the content (the
// step decodeDataRepresentation returned) after loadWindowContents, before windowControllerDidLoadNib;
// a file it cannot read leaves no window behind, as before.
//
// Unsaved changes: the document is edited while its undo stack is away from its clean state, or while
// changes made outside the stack are counted (updateChangeCount). Saving marks the stack clean; opening
// and reverting start with an empty stack. isDocumentEdited and documentEditedChanged are the one
// account of unsaved changes that the window's marker and the close questions follow.
class Document : public QObject
{
    Q_OBJECT

public:
    enum ChangeType
    {
        ChangeDone,
        ChangeUndone,
        ChangeCleared
    };

    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // The document's content as the bytes of its file. May throw; an exception refuses the save.
    virtual QByteArray dataRepresentationOfType(const QString& type) = 0;
    // Replaces the content with the file's bytes. May throw; an exception or false refuses the data, and
    // a refusing document must leave its content as it was.
    virtual bool loadDataRepresentation(const QByteArray& data, const QString& type) = 0;
    // True when decodeDataRepresentation touches nothing of the document, so that it may run on another
    // thread while the window's contents are built; the base says false.
    virtual bool decodesBesideWindow() const;
    // Decodes the file's bytes and returns the step, run later on the main thread, that replaces the
    // content with what was decoded, with loadDataRepresentation's result. Either may throw, as
    // loadDataRepresentation does. The base decodes nothing: its step is loadDataRepresentation.
    virtual std::function<bool()> decodeDataRepresentation(const QByteArray& data, const QString& type);

    // Name of the window's interface (the .ui form's name); informational, the window's object name.
    // "Nib" in this and windowControllerDidLoadNib keeps the Cocoa document architecture's names, which
    // the documents' code is written against; the interface itself is a .ui form.
    virtual QString windowNibName() const;
    // Builds the window's contents into the main window: the subclass runs its Ui::setupUi here and
    // assigns its outlets. The controller adds the File menu after it, as the menu bar's first menu. The
    // base does nothing.
    virtual void loadWindowContents(QMainWindow* window);
    // Called once the window's contents exist and the outlets are assigned. Overrides call the base
    // first.
    virtual void windowControllerDidLoadNib(QMainWindow* window);

    QMainWindow* window() const;
    DocumentController* controller() const;
    // The document type's name as registered with the controller.
    QString fileType() const;
    // The absolute path of the document's file; empty for a document that was never saved.
    QString fileName() const;
    // The file's name without folder, or "Untitled", "Untitled 2", ... for a document without a file.
    QString displayName() const;
    bool isDocumentEdited() const;
    // Changes counted outside the undo stack.
    int changeCount() const;
    // The document's file as the document last read or wrote it; null for a document without a file.
    const FileIdentity& fileIdentity() const;

    // What identifies the content to its user (a patient's identifier), for naming recovery copies.
    // Empty by default.
    virtual QString documentIdentifier() const;
    // The file name, without extension, that Save As offers for a document that has no file yet; the
    // subclass makes it from what identifies the content. The base offers displayName().
    virtual QString suggestedFileBaseName() const;
    // The content for a recovery copy: the content as it stands, every committed edit included. Typing
    // not yet committed in a field stays out: taking it would add undo steps and judge half-typed dates
    // while the user is still typing. May throw; the copy is then not written.
    virtual QByteArray recoveryDataRepresentation();

    // Changes that are not undo steps: Done counts one change up, Undone one down. Cleared resets to
    // unchanged (after saving): the count goes to 0 and the undo stack's present state becomes clean.
    void updateChangeCount(ChangeType change);

    // The document's undo steps; owned by the document.
    QUndoStack* undoStack() const;

    // Why the document machinery asks the window to finish what the user is typing.
    enum class EditingPurpose
    {
        Save,
        Close,
        ChangeExamination
    };
    // Brings what the window still holds into the content before a save, a close or a move elsewhere,
    // asking the user about typing that cannot be kept. False when the user chose to go back to editing:
    // the operation is then not carried out. The base has nothing to finish.
    virtual bool commitEditing(EditingPurpose purpose);

public slots:
    // The window's File menu commands; each goes through the controller.
    void saveDocument();
    void saveDocumentAs();
    void revertDocumentToSaved();
    void close();

signals:
    void documentEditedChanged(bool edited);
    void fileNameChanged(const QString& fileName);

protected:
    // Called before the content is taken for saving, so that values still held by the window reach the
    // content first.
    virtual void documentWillSave();
    // Called after a successful revert replaced the content, so that the window shows it again.
    virtual void documentDidRevert();
    // Called after windowControllerDidLoadNib, just before the window is first shown.
    virtual void windowWillAppear(QMainWindow* window);

private:
    friend class DocumentController;

    void updateWindowTitle();
    // Shows and announces the edited state when it changed.
    void noteEditedState();

    DocumentController* m_controller = nullptr;
    QPointer<QMainWindow> m_window;
    QString m_fileType;
    QString m_fileName;
    int m_untitledNumber = 0;
    int m_changeCount = 0;
    bool m_edited = false;
    QUndoStack* m_undoStack = nullptr;
    FileIdentity m_fileIdentity;
};
