/*
 * Supplies the default behaviour a document subclass can build on and keeps the unsaved-changes
 * state in step with the window. Two sources feed that state: the undo stack's clean flag and a
 * separate change count. Both lead to noteEditedState, which compares the result with the last one
 * announced. The file commands do no file work themselves but pass the document to its controller,
 * and do nothing while there is none.
 */
#include "platform/widgets/Document.h"

#include "platform/widgets/DocumentController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QUndoStack>

Document::Document(QObject* parent) : QObject(parent), m_undoStack(new QUndoStack(this))
{
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this] { noteEditedState(); });
}

Document::~Document()
{
    // The QPointer turns null if the window was destroyed earlier, and deleting null does nothing.
    delete m_window.data();
}

bool Document::decodesBesideWindow() const
{
    return false;
}

std::function<bool()> Document::decodeDataRepresentation(const QByteArray& data, const QString& type)
{
    // The step holds its own data and type but a bare this, so it must run while the document
    // still exists.
    return [this, data, type] { return loadDataRepresentation(data, type); };
}

QString Document::windowNibName() const
{
    return {};
}

void Document::loadWindowContents(QMainWindow*) {}

void Document::windowControllerDidLoadNib(QMainWindow*) {}

void Document::documentWillSave() {}

void Document::documentDidRevert()
{
    // The steps would replay edits of content that is gone.
    m_undoStack->clear();
}

bool Document::commitEditing(EditingPurpose)
{
    return true;
}

QUndoStack* Document::undoStack() const
{
    return m_undoStack;
}

void Document::windowWillAppear(QMainWindow*) {}

QMainWindow* Document::window() const
{
    return m_window.data();
}

DocumentController* Document::controller() const
{
    return m_controller;
}

QString Document::fileType() const
{
    return m_fileType;
}

QString Document::fileName() const
{
    return m_fileName;
}

QString Document::displayName() const
{
    if (!m_fileName.isEmpty())
        return QFileInfo(m_fileName).fileName();
    const QString untitled = QCoreApplication::translate("Document", "Untitled");
    // Numbers 0 and 1 both give plain "Untitled"; 2 gives "Untitled 2".
    return m_untitledNumber <= 1 ? untitled : QStringLiteral("%1 %2").arg(untitled).arg(m_untitledNumber);
}

bool Document::isDocumentEdited() const
{
    // The count may go below zero: one ChangeUndone from 0 gives -1, which still counts as edited.
    return m_changeCount != 0 || !m_undoStack->isClean();
}

int Document::changeCount() const
{
    return m_changeCount;
}

const FileIdentity& Document::fileIdentity() const
{
    return m_fileIdentity;
}

QString Document::suggestedFileBaseName() const
{
    return displayName();
}

QString Document::documentIdentifier() const
{
    return {};
}

QByteArray Document::recoveryDataRepresentation()
{
    return dataRepresentationOfType(m_fileType);
}

void Document::updateChangeCount(ChangeType change)
{
    switch (change) {
    case ChangeDone:
        ++m_changeCount;
        break;
    case ChangeUndone:
        --m_changeCount;
        break;
    case ChangeCleared:
        // Zero the count before setClean, whose cleanChanged signal can run noteEditedState at
        // once; with the old count it would still see an edited document.
        m_changeCount = 0;
        m_undoStack->setClean();
        break;
    }
    noteEditedState();
}

void Document::noteEditedState()
{
    const bool edited = isDocumentEdited();
    if (m_window)
        m_window->setWindowModified(edited);
    // m_edited holds the last announced state, so a second change to an edited document emits
    // nothing.
    if (edited != m_edited) {
        m_edited = edited;
        emit documentEditedChanged(edited);
    }
}

void Document::updateWindowTitle()
{
    if (!m_window)
        return;
    // "[*]" is where Qt shows the edited marker while the window is modified.
    m_window->setWindowTitle(displayName() + QStringLiteral("[*]"));
    m_window->setWindowFilePath(m_fileName);
    m_window->setWindowModified(isDocumentEdited());
}

void Document::saveDocument()
{
    if (m_controller)
        m_controller->saveDocument(this);
}

void Document::saveDocumentAs()
{
    if (m_controller)
        m_controller->saveDocumentAs(this);
}

void Document::revertDocumentToSaved()
{
    if (m_controller)
        m_controller->revertDocumentToSaved(this);
}

void Document::close()
{
    if (m_controller)
        m_controller->closeDocument(this);
}
