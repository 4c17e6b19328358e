/*
 * Puts the document machinery's questions to the user in modal message boxes and file dialogs.
 * Each method blocks until the user answers and returns the answer as a plain value, leaving the
 * action itself to the caller. The questions compare the clicked button with the one that goes
 * ahead, so any other way out of the box counts as the cautious answer. Fixed texts are translated
 * through DocumentController::tr, so their translations are looked up under that class's context.
 */
#include "platform/widgets/DocumentUserInterface.h"

#include "platform/widgets/DocumentController.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

// The name report becomes “report”. It goes in with a single arg call, so a "%1" inside the name
// itself stays as it is.
QString quotedDocumentName(const QString& name)
{
    return QStringLiteral("\u201c%1\u201d").arg(name);
}

DocumentUserInterface::~DocumentUserInterface() = default;

DocumentUserInterface::SaveChoice DocumentUserInterface::askToSaveChanges(QWidget* parent,
                                                                          const QString& displayName)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(DocumentController::tr("Do you want to save the changes you made in the document %1?")
                    .arg(quotedDocumentName(displayName)));
    box.setInformativeText(DocumentController::tr("Your changes will be lost if you don\u2019t save them."));
    QPushButton* save = box.addButton(DocumentController::tr("Save"), QMessageBox::AcceptRole);
    QPushButton* dontSave =
        box.addButton(DocumentController::tr("Don\u2019t Save"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Return saves, the choice that loses nothing.
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    if (box.clickedButton() == dontSave)
        return SaveChoice::DontSave;
    // Reached by the Cancel button, and also by Escape or closing the box, which Qt treats as a
    // click on it.
    return SaveChoice::Cancel;
}

bool DocumentUserInterface::confirmRevert(QWidget* parent, const QString& displayName)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(DocumentController::tr("Do you want to revert to the most recently saved version of the "
                                       "document %1?")
                    .arg(quotedDocumentName(displayName)));
    box.setInformativeText(DocumentController::tr("Your current changes will be lost."));
    QPushButton* revert = box.addButton(DocumentController::tr("Revert"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Return keeps the edits; dropping them takes a deliberate choice of the other button.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == revert;
}

bool DocumentUserInterface::askToProceed(QWidget* parent, const QString& text, const QString& informativeText,
                                         const QString& proceedButton, const QString& backButton)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    box.setInformativeText(informativeText);
    QPushButton* proceed = box.addButton(proceedButton, QMessageBox::AcceptRole);
    QPushButton* back = box.addButton(backButton, QMessageBox::RejectRole);
    box.setDefaultButton(back);
    // Names the button that Escape and closing the box stand for, so both return false like a
    // click on it.
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == proceed;
}

// Several files can be picked at once. The filter takes the form openFilter builds, with entries
// separated by ";;".
QStringList DocumentUserInterface::chooseFilesToOpen(QWidget* parent, const QString& startFolder,
                                                     const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, DocumentController::tr("Open"), startFolder, filter);
}

// The dialog itself asks before an existing file is chosen, since its overwrite confirmation is
// left on. The path is returned as the dialog gives it; no extension is added here.
QString DocumentUserInterface::chooseSaveFileName(QWidget* parent, const QString& suggestedPath,
                                                  const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, DocumentController::tr("Save As"), suggestedPath, filter);
}

void DocumentUserInterface::showError(QWidget* parent, const QString& title, const QString& message,
                                      const QString& details)
{
    // The title doubles as the box's main text, with the message set below it as the explanation.
    QMessageBox box(QMessageBox::Critical, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(message);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}
