#pragma once

#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QPointer>
#include <functional>

// The main window of one document (used by the controller's own files only). Closing it (title bar, Close,
// Quit) goes through the controller, which asks about unsaved changes; the document is destroyed once its
// window has closed.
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
