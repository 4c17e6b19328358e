/*
 * Puts the questions of an export or a print to the user: which file, whether to replace, which
 * printer settings, and how the preview looks. Callers reach the dialogs through
 * LoomworkExport::userInterface(), which hands out one shared object, made when first asked for.
 * setUserInterface() puts another object in its place.
 */
#include "frameworks/loomwork/LoomworkExport.h"
#include "frameworks/loomwork/LoomworkExportSupport.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

using namespace LoomworkExport::detail;

namespace {

std::unique_ptr<LoomworkExportUserInterface>& installedInterface()
{
    static std::unique_ptr<LoomworkExportUserInterface> ui;
    return ui;
}

} // namespace

LoomworkExportUserInterface::~LoomworkExportUserInterface() = default;

QString LoomworkExportUserInterface::chooseExportFileName(QWidget* parent, const QString& suggestedPath)
{
    // Cancelling gives an empty string. The dialog's own overwrite question is turned off because
    // confirmReplace() asks it, and can name several files in one question.
    return QFileDialog::getSaveFileName(parent, tr("Export"), suggestedPath, tr("PDF document (*.pdf)"),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

void LoomworkExportUserInterface::openFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString LoomworkExportUserInterface::chooseTableFileName(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, tr("Export Table"), suggestedPath, tr("CSV table (*.csv)"),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

bool LoomworkExportUserInterface::confirmReplace(QWidget* parent, const QStringList& fileNames)
{
    QStringList quoted;
    for (const QString& name : fileNames)
        quoted << QStringLiteral("“%1”").arg(name);
    const QString question = fileNames.size() == 1 ? tr("%1 already exists. Do you want to replace it?")
                                                   : tr("%1 already exist. Do you want to replace them?");
    // Cancel is the default button, so pressing Enter without choosing, like closing the box,
    // returns false.
    return QMessageBox::question(parent, tr("Export"), question.arg(QLocale().createSeparatedList(quoted)),
                                 QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

bool LoomworkExportUserInterface::runPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void LoomworkExportUserInterface::runPrintPreview(QWidget* parent, QPrinter& printer,
                                                  const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    // The signal can come again whenever the preview needs its pages anew. Capturing paint by
    // reference holds because exec() returns only once the dialog is closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(*target); });
    dialog.exec();
}

void LoomworkExport::setUserInterface(std::unique_ptr<LoomworkExportUserInterface> ui)
{
    // The object installed before is destroyed here, so references that userInterface() gave out
    // earlier must not be used afterwards. A null ui brings the default dialogs back at the next
    // call.
    installedInterface() = std::move(ui);
}

LoomworkExportUserInterface& LoomworkExport::userInterface()
{
    std::unique_ptr<LoomworkExportUserInterface>& ui = installedInterface();
    if (!ui)
        ui = std::make_unique<LoomworkExportUserInterface>();
    return *ui;
}
