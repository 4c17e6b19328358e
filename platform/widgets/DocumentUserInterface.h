#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The questions and dialogs of the document machinery. The controller asks through this interface so
// that tests can answer in place of the user; the default shows QMessageBox and QFileDialog.
class DocumentUserInterface
{
public:
    enum class SaveChoice
    {
        Save,
        DontSave,
        Cancel
    };

    virtual ~DocumentUserInterface();
    // "Do you want to save the changes ..." for one document.
    virtual SaveChoice askToSaveChanges(QWidget* parent, const QString& displayName);
    virtual bool confirmRevert(QWidget* parent, const QString& displayName);
    // A question with two ways out: go on (true) or go back (false, also the default and Escape).
    virtual bool askToProceed(QWidget* parent, const QString& text, const QString& informativeText,
                              const QString& proceedButton, const QString& backButton);
    // Empty list when cancelled. filter is a QFileDialog name filter.
    virtual QStringList chooseFilesToOpen(QWidget* parent, const QString& filter);
    // Empty when cancelled.
    virtual QString chooseSaveFileName(QWidget* parent, const QString& suggestedPath, const QString& filter);
    virtual void showError(QWidget* parent, const QString& title, const QString& message);
};

// A document or file name in typographic quotes, as the document machinery's messages show it.
QString quotedDocumentName(const QString& name);
