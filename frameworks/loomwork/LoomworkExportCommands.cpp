/*
 * Exports or prints the page selected in a tab widget, and both start by turning that page into a
 * Picture. An export settles a name and two paths, by asking the user or by holding a free name,
 * draws on the calling thread, then writes the PDF and PNG in a closing step that runs at once or
 * goes to the write scheduler. Pages exported under one ExportRecord share its file list and are
 * chained through its lastPage. Printing goes through one printer kept for the process.
 */
#include "frameworks/loomwork/LoomworkExport.h"
#include "frameworks/loomwork/LoomworkExportSupport.h"
#include "platform/widgets/Guarded.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>
#include <QTabWidget>
#include <memory>

using namespace LoomworkExport::detail;

namespace {

// One printer per process, so that the choices made in the print dialog carry over to the next print.
QPrinter& sharedPrinter()
{
    // Built on the first call, not at program start, and every later print gets this same object
    // with the settings left on it.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// Removes one known suffix in any letter case, so the PDF and PNG can share a stem: "Graph.PDF"
// gives "Graph", "a.pdf.png" gives "a.pdf", and "notes.v2" stays whole.
QString stemOfChosenFile(const QString& fileName)
{
    for (const QLatin1StringView suffix : {QLatin1StringView(".pdf"), QLatin1StringView(".png")}) {
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return fileName.chopped(suffix.size());
    }
    return fileName;
}

// The page stays null and the label empty when there is no tab widget or no current tab.
struct Selection
{
    QWidget* page = nullptr;
    QString label;
};

Selection selectedPage(QTabWidget* tabView)
{
    Selection selection;
    if (!tabView || tabView->currentIndex() < 0)
        return selection;
    selection.page = tabView->currentWidget();
    selection.label = withoutMnemonic(tabView->tabText(tabView->currentIndex()));
    return selection;
}

} // namespace

QStringList LoomworkExport::exportSelectedPage(QWidget* parent, QTabWidget* tabView,
                                               const QString& identifier, const QString& documentFileName,
                                               bool interactive)
{
    const QString what = tr("The graph could not be exported.");
    // Filled only when the closing step runs on this thread; each early return below leaves it
    // empty.
    QStringList written;
    guarded(parent, what, [&] {
        const Selection selection = selectedPage(tabView);
        const Picture picture = pictureOfPage(selection.page);
        if (picture.isEmpty()) {
            reportFailure(parent, what, tr("The window shows no graph to export."));
            return;
        }
        const QString baseName = exportBaseName(identifier, selection.label);
        const QString folder = defaultExportFolder(documentFileName);
        QString name;
        QString pdfPath;
        QString pngPath;
        // Without asking, the PDF is titled with the name its files will claim, held from now until they
        // are in place.
        std::shared_ptr<const HeldName> held;
        if (interactive) {
            // Only a suggestion for the dialog, with nothing held. When no number is free the
            // plain base name is offered, and the replace question further down covers a clash.
            name = unusedBaseName(folder, baseName);
            if (name.isEmpty())
                name = baseName;
            const QString chosen = userInterface().chooseExportFileName(
                parent, QDir(folder).filePath(name + QStringLiteral(".pdf")));
            if (chosen.isEmpty())
                return;
            const QFileInfo info(chosen);
            // The typed name may change here, so the paths are rebuilt from the cleaned stem and
            // only the chosen folder is kept. If nothing is left of it, the suggested name is
            // used.
            QString stem =
                safeFileNameComponent(stemOfChosenFile(info.fileName()), kIdentifierBytes + kLabelBytes);
            if (stem.isEmpty())
                stem = name;
            name = stem;
            pdfPath = info.dir().filePath(stem + QStringLiteral(".pdf"));
            pngPath = info.dir().filePath(stem + QStringLiteral(".png"));
            // Looked up after the stem is final, because these are the files that would really be
            // replaced. One question covers both.
            QStringList existing;
            for (const QString& path : {pdfPath, pngPath}) {
                if (pathIsTaken(path))
                    existing << QFileInfo(path).fileName();
            }
            if (!existing.isEmpty() && !userInterface().confirmReplace(parent, existing))
                return;
        } else {
            if (!QDir().mkpath(folder)) {
                reportFailure(
                    parent, what,
                    tr("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(folder)));
                return;
            }
            // Shared because HeldName can't be copied, while the closing step is copied into a
            // job; the name is released when the last copy goes.
            held = std::make_shared<const HeldName>(folder, baseName);
            name = held->name();
            if (name.isEmpty()) {
                reportFailure(parent, what,
                              tr("The folder “%1” holds too many exports named “%2”.")
                                  .arg(QDir::toNativeSeparators(folder), baseName));
                return;
            }
            // The names are claimed from the held one up as the files are put in place: another program
            // may have taken it by then.
            pdfPath = QDir(folder).filePath(baseName + QStringLiteral(".pdf"));
            // Both paths carry the unnumbered base name, and the number comes from held: with "A
            // 2" held they still end in "A.pdf" and "A.png".
            pngPath = QDir(folder).filePath(baseName + QStringLiteral(".png"));
        }
        // Drawn here, on the views' thread; the rest may be scheduled to run elsewhere (a batch export).
        auto rendered = std::make_shared<RenderedExport>();
        QString renderError;
        // A drawing failure isn't reported yet: it travels with the closing step, so that it is
        // told in the page's turn.
        const bool drawn = renderExport(picture, name, rendered.get(), &renderError);
        const Naming naming = interactive ? Naming::Replace : Naming::ClaimFreeNames;
        ExportRecord* record = ExportRecord::current();
        const std::shared_ptr<QStringList> files = record ? record->files : nullptr;
        // The pages of one export are written in turn, though maybe at once on other threads.
        std::shared_ptr<PageTurn> turn;
        if (record) {
            // Follows the page exported before it, or null for the record's first page, and then
            // becomes the one the next page follows.
            turn = std::make_shared<PageTurn>(record->lastPage);
            record->lastPage = turn;
        }
        // Captures by value, since a scheduled job may run after this function has returned and
        // the ExportRecord is gone.
        auto finish = [what, rendered, drawn, renderError, pdfPath, pngPath, naming, files, turn,
                       held](QWidget* window) {
            // Declared first so that it runs last, on every way out: the shared list is updated,
            // or the failure reported, before the turn ends.
            const auto giveTurns = qScopeGuard([&turn] {
                if (turn)
                    turn->finished();
            });
            QString error = renderError;
            QStringList paths;
            if (drawn &&
                writeRendered(*rendered, pdfPath, pngPath, &error, naming, &paths, turn.get(), held.get())) {
                if (files)
                    *files << paths;
                return paths;
            }
            // The pages before have told what they wrote, or failed with.
            if (turn)
                turn->waitToFinish();
            // Read only after the wait above, as jobs of earlier pages append to this same list.
            // If page one wrote "A.pdf" and "A.png", page two's failure names both.
            if (files && !files->isEmpty()) {
                QStringList names;
                for (const QString& file : std::as_const(*files))
                    names << QStringLiteral("“%1”").arg(QFileInfo(file).fileName());
                error = thenSentence(
                    error, tr("Written for this document: %1.").arg(names.join(QStringLiteral(", "))));
            }
            reportFailure(window, what, error);
            return QStringList();
        };
        if (!interactive && writeScheduler()) {
            // The page's turns are given when its job goes, run or not: a job a scheduler dropped (or failed
            // to take) must not keep the next page of the document waiting for them.
            const auto giveTurns = std::shared_ptr<void>(nullptr, [turn](void*) {
                // A shared_ptr runs its deleter even for a null pointer, once the last copy of the
                // job is gone. After a job that ran, this is a second call to finished(), which
                // must therefore tolerate repeats.
                if (turn)
                    turn->finished();
            });
            // Null because a job has no window to report in. The caller gets an empty list here;
            // paths written later reach only the record's files.
            writeScheduler()([finish, giveTurns] { finish(nullptr); });
            return;
        }
        written = finish(parent);
    });
    return written;
}

void LoomworkExport::printSelectedPage(QWidget* parent, QTabWidget* tabView, const QString& documentName,
                                       bool preview)
{
    const QString what = tr("The graph could not be printed.");
    guarded(parent, what, [&] {
        const Selection selection = selectedPage(tabView);
        const Picture picture = pictureOfPage(selection.page);
        if (picture.isEmpty()) {
            reportFailure(parent, what, tr("The window shows no graph to print."));
            return;
        }
        QPrinter& printer = sharedPrinter();
        // Orientation and document name are set for each print, as the shared printer still
        // carries those of the last one.
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(selection.label.isEmpty()
                               ? documentName
                               : QStringLiteral("%1 %2").arg(documentName, selection.label));
        // Captures locals by reference, so the user interface must call it before returning and
        // must not keep it.
        auto paint = [&](QPrinter& target) {
            QString error;
            if (!printPicture(target, picture, &error))
                reportFailure(parent, what, error);
        };
        if (preview) {
            userInterface().runPrintPreview(parent, printer, paint);
        } else if (userInterface().runPrintDialog(parent, printer)) {
            paint(printer);
        }
    });
}
