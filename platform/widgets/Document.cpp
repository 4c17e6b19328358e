#include "platform/widgets/Document.h"

#include "platform/widgets/DocumentController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>

Document::Document(QObject* parent) : QObject(parent) {}

Document::~Document()
{
    delete m_window.data();
}

QString Document::windowNibName() const
{
    return {};
}

void Document::loadWindowContents(QMainWindow*) {}

void Document::windowControllerDidLoadNib(QMainWindow*) {}

void Document::documentWillSave() {}

void Document::documentDidRevert() {}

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
    return m_untitledNumber <= 1 ? untitled : QStringLiteral("%1 %2").arg(untitled).arg(m_untitledNumber);
}

bool Document::isDocumentEdited() const
{
    return m_changeCount != 0;
}

int Document::changeCount() const
{
    return m_changeCount;
}

void Document::updateChangeCount(ChangeType change)
{
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case ChangeDone:
        ++m_changeCount;
        break;
    case ChangeUndone:
        --m_changeCount;
        break;
    case ChangeCleared:
        m_changeCount = 0;
        break;
    }
    if (m_window)
        m_window->setWindowModified(isDocumentEdited());
    if (wasEdited != isDocumentEdited())
        emit documentEditedChanged(isDocumentEdited());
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
