#include "platform/widgets/Document.h"

#include "platform/widgets/DocumentController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>

Document::Document(QObject* parent) : QObject(parent) {}

Document::~Document()
{
    delete window_.data();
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
    return window_.data();
}

DocumentController* Document::controller() const
{
    return controller_;
}

QString Document::fileType() const
{
    return fileType_;
}

QString Document::fileName() const
{
    return fileName_;
}

QString Document::displayName() const
{
    if (!fileName_.isEmpty())
        return QFileInfo(fileName_).fileName();
    const QString untitled = QCoreApplication::translate("Document", "Untitled");
    return untitledNumber_ <= 1 ? untitled : QStringLiteral("%1 %2").arg(untitled).arg(untitledNumber_);
}

bool Document::isDocumentEdited() const
{
    return changeCount_ != 0;
}

int Document::changeCount() const
{
    return changeCount_;
}

void Document::updateChangeCount(ChangeType change)
{
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case ChangeDone:
        ++changeCount_;
        break;
    case ChangeUndone:
        --changeCount_;
        break;
    case ChangeCleared:
        changeCount_ = 0;
        break;
    }
    if (window_)
        window_->setWindowModified(isDocumentEdited());
    if (wasEdited != isDocumentEdited())
        emit documentEditedChanged(isDocumentEdited());
}

void Document::updateWindowTitle()
{
    if (!window_)
        return;
    // "[*]" is where Qt shows the edited marker while the window is modified.
    window_->setWindowTitle(displayName() + QStringLiteral("[*]"));
    window_->setWindowFilePath(fileName_);
    window_->setWindowModified(isDocumentEdited());
}

void Document::saveDocument()
{
    if (controller_)
        controller_->saveDocument(this);
}

void Document::saveDocumentAs()
{
    if (controller_)
        controller_->saveDocumentAs(this);
}

void Document::revertDocumentToSaved()
{
    if (controller_)
        controller_->revertDocumentToSaved(this);
}

void Document::close()
{
    if (controller_)
        controller_->closeDocument(this);
}
