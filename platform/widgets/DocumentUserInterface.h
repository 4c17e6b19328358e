#pragma once

#include <QDateTime>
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

    // A save found that another program changed the document's file since it was read or written.
    enum class ChangedFileChoice
    {
        Overwrite,
        SaveAs,
        Cancel
    };
    enum class RecoveryChoice
    {
        Restore,
        Discard,
        // Keep the copy and ask again at the next start.
        Later
    };

    virtual ~DocumentUserInterface();
    // "Do you want to save the changes ..." for one document.
    virtual SaveChoice askToSaveChanges(QWidget* parent, const QString& displayName);
    virtual bool confirmRevert(QWidget* parent, const QString& displayName);
    // A question with two ways out: go on (true) or go back (false, also the default and Escape).
    virtual bool askToProceed(QWidget* parent, const QString& text, const QString& informativeText,
                              const QString& proceedButton, const QString& backButton);
    // Empty list when cancelled. The dialog starts in startFolder; filter is a QFileDialog name filter.
    virtual QStringList chooseFilesToOpen(QWidget* parent, const QString& startFolder, const QString& filter);
    // Empty when cancelled. suggestedPath is the folder to start in and the name offered.
    virtual QString chooseSaveFileName(QWidget* parent, const QString& suggestedPath, const QString& filter);
    // message says in plain words what went wrong; details, when there are any, the technical reason
    // (under "Show Details").
    virtual void showError(QWidget* parent, const QString& title, const QString& message,
                           const QString& details = QString());
    // "The file ... was changed by another program" before saving over it.
    virtual ChangedFileChoice askAboutChangedFile(QWidget* parent, const QString& displayName,
                                                  const QString& path);
    // An unedited document's file changed on disk: true reloads it.
    virtual bool offerReload(QWidget* parent, const QString& displayName, const QString& path);
    // A recovery copy left by a process that ended, named by the identifier of its content and its
    // original file (empty for a document never saved, which goes by displayName).
    virtual RecoveryChoice askToRestore(QWidget* parent, const QString& identifier,
                                        const QString& originalFile, const QString& displayName,
                                        const QDateTime& savedAt);
};

// A document or file name in typographic quotes, as the document machinery's messages show it.
QString quotedDocumentName(const QString& name);
