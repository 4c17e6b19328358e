/*
 * Turns the printable views of the selected tab into a Picture, a size with a drawing function,
 * and sends it to a PDF and PNG pair, a printer or a print preview. Exports and prints start alike
 * with selectedPage and pictureOfPage, then render through DrawingOutput. Drawing failures are
 * caught by GuardedDraw and come back as error texts, which the two page-level functions report to
 * the user. Dialogs go through one replaceable interface object; that object, the export folder
 * and the printer are shared by the whole process.
 */
#include "frameworks/loomwork/LoomworkExport.h"

#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkPrintable.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabWidget>

namespace {

constexpr double kPngScale = 2.0;
// The margin is in points, 36 being half an inch. The byte limits keep file names short: 120 for
// the identifier, a space, 60 for the label, up to 5 for a number such as " 9999" and 4 for the
// extension make 190, under the 255 bytes common file systems allow.
constexpr double kPageMargin = 36.0;
constexpr int kIdentifierBytes = 120;
constexpr int kLabelBytes = 60;
constexpr int kMaxNumber = 9999;

QString tr(const char* text)
{
    return QCoreApplication::translate("LoomworkExport", text);
}

// Null until setUserInterface or the first userInterface() call fills it. As a static inside a
// function it is ready whenever it is first asked for.
std::unique_ptr<LoomworkExportUserInterface>& installedInterface()
{
    static std::unique_ptr<LoomworkExportUserInterface> ui;
    return ui;
}

QString& exportFolderOverride()
{
    static QString folder;
    return folder;
}

// One printer per process, so that the choices made in the print dialog carry over to the next print.
QPrinter& sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// A tab's label without its mnemonic marks ("&&" stands for a literal "&").
QString withoutMnemonic(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // "A && &B" gives "A & B": the pair adds one "&" and skips its second half, while the single
    // mark is dropped. A mark at the very end is dropped too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            result += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            result += QLatin1Char('&');
            ++i;
        }
    }
    return result;
}

// Tabs and line breaks fall under the control category. safeFileNameComponent turns what is found
// here into a space instead of deleting it, so that the words on both sides stay apart.
bool isUnsafeCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // invisible: zero-width marks and the direction overrides that disguise names
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isSeparatorLike(char32_t c)
{
    // Path separators of every platform, and the characters other file systems refuse.
    return c == U'/' || c == U'\\' || c == U':' || c == U'*' || c == U'?' || c == U'"' || c == U'<' ||
           c == U'>' || c == U'|';
}

// A leading dot hides a file on Unix, a leading hyphen can pass for a command option, and Windows
// drops dots and spaces at the end of a name. Hyphens at the end stay: ". -a-. " becomes "a-".
QString trimmedEnds(QString text)
{
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == QLatin1Char('.') || text.at(start) == QLatin1Char(' ') ||
                                   text.at(start) == QLatin1Char('-')))
        ++start;
    qsizetype end = text.size();
    while (end > start && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1) == QLatin1Char(' ')))
        --end;
    return text.mid(start, end - start);
}

bool pathIsTaken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone; the link itself still occupies
    // the name, so it is asked for separately.
    return info.exists() || info.isSymLink();
}

QString stemOfChosenFile(const QString& fileName)
{
    // Takes off one known suffix in either case: "Graph.PDF" gives "Graph". Other dots belong to
    // the name, so "Scan 1.2" stays whole, where cutting at the last dot would lose the 2.
    for (const QLatin1StringView suffix : {QLatin1StringView(".pdf"), QLatin1StringView(".png")}) {
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return fileName.chopped(suffix.size());
    }
    return fileName;
}

QString describeCurrentException()
{
    try {
        // Rethrows the exception being handled, so this must be called from within a catch block;
        // elsewhere a bare throw ends the program.
        throw;
    } catch (const std::exception& e) {
        return detail::describeException(e);
    } catch (...) {
        return tr("An unexpected internal error occurred.");
    }
}

// The picture's drawing with its failure kept instead of thrown through the painter's saved states.
struct GuardedDraw
{
    const LoomworkExport::Picture& picture;
    std::exception_ptr failure;

    DrawFunction function()
    {
        // The returned function reads this object's picture and writes to its failure, so the
        // object must stay in place until the drawing is done.
        return [this](QPainter& painter, const QSizeF& size) {
            try {
                picture.draw(painter, size);
            } catch (...) {
                failure = std::current_exception();
            }
        };
    }
    bool failed(QString* error) const
    {
        if (!failure)
            return false;
        // The stored exception is thrown again because describeCurrentException needs one being
        // handled. error must not be null once a drawing has failed; writeExport and printPicture
        // see to that with a fallback string.
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            *error = describeCurrentException();
        }
        return true;
    }
};

bool renderPdf(const LoomworkExport::Picture& picture, const QString& title, QByteArray* out, QString* error)
{
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QCoreApplication::applicationName());
    writer.setTitle(title);
    writer.setPageLayout(QPageLayout(LoomworkExport::defaultPageSize(), QPageLayout::Landscape,
                                     QMarginsF(kPageMargin, kPageMargin, kPageMargin, kPageMargin),
                                     QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = tr("The PDF page could not be started.");
        return false;
    }
    GuardedDraw draw{picture, nullptr};
    DrawingOutput::drawOnPage(painter, writer.pageLayout(), picture.size, draw.function());
    // Ending the painter finishes the PDF in the buffer, so it happens before any check. The
    // drawing's own failure is then looked at first, because it names the cause more closely than
    // a page that could not be finished.
    const bool ended = painter.end();
    if (draw.failed(error))
        return false;
    if (!ended) {
        *error = tr("The PDF page could not be finished.");
        return false;
    }
    return true;
}

bool renderPng(const LoomworkExport::Picture& picture, QByteArray* out, QString* error)
{
    GuardedDraw draw{picture, nullptr};
    const QImage image = DrawingOutput::renderImage(picture.size, draw.function(), kPngScale);
    // Asked before the null check, so a failed drawing is not reported as a picture that is too
    // large.
    if (draw.failed(error))
        return false;
    if (image.isNull()) {
        *error = tr("The picture is too large for an image.");
        return false;
    }
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        *error = tr("The image could not be encoded.");
        return false;
    }
    return true;
}

QString cannotWrite(const QString& path, const QString& reason)
{
    return tr("“%1” could not be written: %2").arg(QDir::toNativeSeparators(path), reason);
}

struct Selection
{
    QWidget* page = nullptr;
    QString label;
};

Selection selectedPage(QTabWidget* tabView)
{
    Selection selection;
    // Without a current tab the page stays null, which pictureOfPage turns into an empty picture
    // and the callers into a message.
    if (!tabView || tabView->currentIndex() < 0)
        return selection;
    selection.page = tabView->currentWidget();
    selection.label = withoutMnemonic(tabView->tabText(tabView->currentIndex()));
    return selection;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

LoomworkExportUserInterface::~LoomworkExportUserInterface() = default;

QString LoomworkExportUserInterface::chooseExportFileName(QWidget* parent, const QString& suggestedPath)
{
    // The dialog's own overwrite question is off, because it would cover only the chosen name.
    // exportSelectedPage writes two files, whose names may still be cleaned, and asks about both
    // through confirmReplace.
    return QFileDialog::getSaveFileName(parent, tr("Export"), suggestedPath, tr("PDF document (*.pdf)"),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

bool LoomworkExportUserInterface::confirmReplace(QWidget* parent, const QStringList& fileNames)
{
    QStringList quoted;
    for (const QString& name : fileNames)
        quoted << QStringLiteral("“%1”").arg(name);
    const QString question = fileNames.size() == 1 ? tr("%1 already exists. Do you want to replace it?")
                                                   : tr("%1 already exist. Do you want to replace them?");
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
    // paint is captured by reference, which holds because exec() returns only once the dialog is
    // closed. The signal comes again when the preview needs redrawing, for instance after a change
    // of page settings, so paint must stand repeated calls.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(*target); });
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------------------

LoomworkExport::Picture LoomworkExport::pictureOfPage(QWidget* page)
{
    struct Placed
    {
        QPointer<QWidget> widget;
        LoomworkPrintable* printable;
        QRectF rect;
    };
    Picture picture;
    if (!page)
        return picture;
    QList<QWidget*> candidates{page};
    candidates += page->findChildren<QWidget*>();
    QList<Placed> placed;
    QRectF bounds;
    for (QWidget* widget : candidates) {
        auto* printable = dynamic_cast<LoomworkPrintable*>(widget);
        // isVisibleTo leaves out views that are hidden within the page, yet keeps the others when
        // the page itself is not on screen. isVisible would drop them all in that case.
        if (!printable || (widget != page && !widget->isVisibleTo(page)) || widget->size().isEmpty())
            continue;
        // A printable view inside another draws as part of it, not a second time.
        bool nested = false;
        for (QWidget* parent = widget->parentWidget(); parent && !nested; parent = parent->parentWidget()) {
            nested = dynamic_cast<LoomworkPrintable*>(parent) != nullptr;
            if (parent == page)
                break;
        }
        if (nested)
            continue;
        const QRectF rect(widget == page ? QPointF() : QPointF(widget->mapTo(page, QPoint(0, 0))),
                          QSizeF(widget->size()));
        placed.append({widget, printable, rect});
        bounds = bounds.united(rect);
    }
    if (placed.isEmpty())
        return picture;
    // Moves the views so that their common bounds start at the origin. Views of 100 by 50 at (10,
    // 20) and (10, 80) have bounds of 100 by 110 from (10, 20), and end up at (0, 0) and (0, 60).
    for (Placed& p : placed)
        p.rect.translate(-bounds.topLeft());
    picture.size = bounds.size();
    picture.draw = [placed](QPainter& painter, const QSizeF&) {
        for (const Placed& p : placed) {
            // The picture may be drawn after a view was deleted. The QPointer then reads null, and
            // printable, which points into the same object, must not be used.
            if (!p.widget)
                continue;
            painter.save();
            // save() and restore() have to pair up even when a view throws, or the next user of
            // the painter would inherit this offset and clip. The context guard lives inside the
            // try block, so it ends before either restore().
            try {
                painter.translate(p.rect.topLeft());
                painter.setClipRect(QRectF(QPointF(0, 0), p.rect.size()), Qt::IntersectClip);
                // Each view starts from a fresh context, as each view's drawing does on screen.
                PainterContextGuard guard(painter);
                p.printable->drawForOutput(painter);
            } catch (...) {
                painter.restore();
                throw;
            }
            painter.restore();
        }
    };
    return picture;
}

// Characters are replaced, dropped as a repeat or kept, then the ends are trimmed: "a/b:  c..d"
// becomes "a-b- c.d". Only spaces and dots are folded, not hyphens. The result can be empty, as
// for "...", so callers have to check for that.
QString LoomworkExport::safeFileNameComponent(const QString& text, int maxUtf8Bytes)
{
    QString cleaned;
    cleaned.reserve(text.size());
    bool lastWasSpace = false;
    bool lastWasDot = false;
    for (const char32_t c : text.toUcs4()) {
        QString piece;
        if (isUnsafeCharacter(c) || QChar::isSpace(c))
            piece = QStringLiteral(" ");
        else if (isSeparatorLike(c))
            piece = QStringLiteral("-");
        else
            piece = QString::fromUcs4(&c, 1);
        const bool space = piece == QLatin1String(" ");
        const bool dot = piece == QLatin1String(".");
        if ((space && lastWasSpace) || (dot && lastWasDot))
            continue;
        lastWasSpace = space;
        lastWasDot = dot;
        cleaned += piece;
    }
    cleaned = trimmedEnds(cleaned);

    // Cut whole characters only, then tidy the new end.
    if (cleaned.toUtf8().size() > maxUtf8Bytes) {
        QString cut;
        int bytes = 0;
        for (const char32_t c : cleaned.toUcs4()) {
            const QString character = QString::fromUcs4(&c, 1);
            const int size = static_cast<int>(character.toUtf8().size());
            // With 119 of 120 bytes used, a two-byte "é" no longer fits and ends the name at 119.
            // Trimming again afterwards can only shorten it.
            if (bytes + size > maxUtf8Bytes)
                break;
            bytes += size;
            cut += character;
        }
        cleaned = trimmedEnds(cut);
    }
    return cleaned;
}

QString LoomworkExport::exportBaseName(const QString& identifier, const QString& label)
{
    // Identifier "A/7" with label "Graph" gives "A-7 Graph"; an empty label adds no trailing
    // space.
    QString name = safeFileNameComponent(identifier, kIdentifierBytes);
    if (name.isEmpty())
        name = tr("Untitled");
    const QString safeLabel = safeFileNameComponent(label, kLabelBytes);
    if (!safeLabel.isEmpty())
        name += QLatin1Char(' ') + safeLabel;
    return name;
}

void LoomworkExport::setExportFolder(const QString& folder)
{
    // Made absolute at once, so a later change of the working directory does not move the exports.
    // An empty folder takes the override away.
    exportFolderOverride() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString LoomworkExport::unusedBaseName(const QString& folder, const QString& baseName)
{
    const QDir dir(folder);
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString name = n == 1 ? baseName : QStringLiteral("%1 %2").arg(baseName).arg(n);
        // Both names must be free, because the pair shares one base name: a lone "Graph.png"
        // already rules out "Graph".
        if (!pathIsTaken(dir.filePath(name + QStringLiteral(".pdf"))) &&
            !pathIsTaken(dir.filePath(name + QStringLiteral(".png"))))
            return name;
    }
    return {};
}

QString LoomworkExport::defaultExportFolder(const QString& documentFileName)
{
    // The first that applies wins: the folder set by setExportFolder, the document's own folder,
    // the user's documents folder, the home folder.
    if (!exportFolderOverride().isEmpty())
        return exportFolderOverride();
    if (!documentFileName.isEmpty())
        return QFileInfo(documentFileName).absolutePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QPageSize LoomworkExport::defaultPageSize()
{
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

bool LoomworkExport::writeExport(const Picture& picture, const QString& pdfPath, const QString& pngPath,
                                 const QString& title, QString* error)
{
    QString ignored;
    // why refers to a string in either case, so the steps below can write to it even when the
    // caller passed no error.
    QString& why = error ? *error : ignored;
    if (picture.isEmpty()) {
        why = tr("The page shows nothing to export.");
        return false;
    }
    QByteArray pdf;
    QByteArray png;
    // Both renderings are made in memory first, so a drawing failure leaves the files on disk as
    // they were.
    if (!renderPdf(picture, title, &pdf, &why) || !renderPng(picture, &png, &why))
        return false;

    // Both files are complete on disk before either replaces anything.
    QSaveFile pdfFile(pdfPath);
    QSaveFile pngFile(pngPath);
    for (auto [file, bytes] : {std::pair{&pdfFile, &pdf}, std::pair{&pngFile, &png}}) {
        if (!file->open(QIODevice::WriteOnly) || file->write(*bytes) != bytes->size()) {
            // The reason is read before cancelWriting, which sets an error text of its own.
            why = cannotWrite(file->fileName(), file->errorString());
            pdfFile.cancelWriting();
            pngFile.cancelWriting();
            return false;
        }
    }
    if (!pdfFile.commit()) {
        why = cannotWrite(pdfPath, pdfFile.errorString());
        pngFile.cancelWriting();
        return false;
    }
    if (!pngFile.commit()) {
        why = cannotWrite(pngPath, pngFile.errorString());
        return false;
    }
    return true;
}

bool LoomworkExport::printPicture(QPrinter& printer, const Picture& picture, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    if (picture.isEmpty()) {
        why = tr("The page shows nothing to print.");
        return false;
    }
    GuardedDraw draw{picture, nullptr};
    const bool printed = DrawingOutput::print(printer, picture.size, draw.function(), &why);
    // A drawing failure counts even if the printer accepted the page, and its reason replaces any
    // that print left.
    return !draw.failed(&why) && printed;
}

void LoomworkExport::exportSelectedPage(QWidget* parent, QTabWidget* tabView, const QString& identifier,
                                        const QString& documentFileName, bool interactive)
{
    const QString what = tr("The graph could not be exported.");
    guarded(parent, what, [&] {
        const Selection selection = selectedPage(tabView);
        const Picture picture = pictureOfPage(selection.page);
        if (picture.isEmpty()) {
            reportFailure(parent, what, tr("The window shows no graph to export."));
            return;
        }
        const QString baseName = exportBaseName(identifier, selection.label);
        const QString folder = defaultExportFolder(documentFileName);
        QString name = unusedBaseName(folder, baseName);
        QString pdfPath;
        QString pngPath;
        if (interactive) {
            // The dialog can offer a taken name, since confirmReplace asks before anything is
            // replaced.
            if (name.isEmpty())
                name = baseName;
            const QString chosen = userInterface().chooseExportFileName(
                parent, QDir(folder).filePath(name + QStringLiteral(".pdf")));
            if (chosen.isEmpty())
                return;
            const QFileInfo info(chosen);
            // The typed name is cleaned like any other and its suffix removed, so choosing
            // "Scan.png" writes Scan.pdf and Scan.png beside each other. When cleaning leaves
            // nothing, the suggested name is used.
            QString stem =
                safeFileNameComponent(stemOfChosenFile(info.fileName()), kIdentifierBytes + kLabelBytes);
            if (stem.isEmpty())
                stem = name;
            name = stem;
            pdfPath = info.dir().filePath(stem + QStringLiteral(".pdf"));
            pngPath = info.dir().filePath(stem + QStringLiteral(".png"));
            QStringList existing;
            for (const QString& path : {pdfPath, pngPath}) {
                if (pathIsTaken(path))
                    existing << QFileInfo(path).fileName();
            }
            if (!existing.isEmpty() && !userInterface().confirmReplace(parent, existing))
                return;
        } else {
            // mkpath also succeeds when the folder is there already. This path asks no question
            // about replacing, as unusedBaseName looked for a name that is free for both files.
            if (!QDir().mkpath(folder)) {
                reportFailure(
                    parent, what,
                    tr("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(folder)));
                return;
            }
            if (name.isEmpty()) {
                reportFailure(parent, what,
                              tr("The folder “%1” holds too many exports named “%2”.")
                                  .arg(QDir::toNativeSeparators(folder), baseName));
                return;
            }
            pdfPath = QDir(folder).filePath(name + QStringLiteral(".pdf"));
            pngPath = QDir(folder).filePath(name + QStringLiteral(".png"));
        }
        QString error;
        if (!writeExport(picture, pdfPath, pngPath, name, &error))
            reportFailure(parent, what, error);
    });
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
        // The printer is shared and keeps the last dialog's settings, so landscape is set anew
        // each time. It is set before the dialog, where the user can still change it.
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(selection.label.isEmpty()
                               ? documentName
                               : QStringLiteral("%1 %2").arg(documentName, selection.label));
        // Captures locals by reference, so it must not be kept beyond this function. Errors are
        // reported here, since the preview calls it without a result.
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

void LoomworkExport::installPrintCommands(LoomworkDocument* document, QMainWindow* window,
                                          QTabWidget* tabView)
{
    if (!document || !window)
        return;
    QPointer<LoomworkDocument> target(document);
    QPointer<QTabWidget> tabs(tabView);
    auto makeAction = [&](const QString& text, const QString& objectName, bool preview) {
        auto* action = new QAction(text, window);
        action->setObjectName(objectName);
        // The window owns the actions, but the document and the tab view can go earlier, hence the
        // QPointers.
        QObject::connect(action, &QAction::triggered, window, [target, tabs, window, preview] {
            if (!target)
                return;
            guarded(window, tr("The graph could not be printed."), [&] {
                target->synchronizeToData();
                printSelectedPage(window, tabs, target->displayName(), preview);
                target->synchronizeFromData();
            });
        });
        return action;
    };
    QAction* printPreview = makeAction(tr("Print Pre&view\u2026"), QStringLiteral("PrintPreview"), true);
    QAction* print = makeAction(tr("&Print\u2026"), QStringLiteral("Print"), false);
    print->setShortcut(QKeySequence::Print);

    // Into the File menu, just above its last group (Quit); the window keeps the shortcut either way.
    const QString fileTitle = withoutMnemonic(QCoreApplication::translate("DocumentController", "&File"));
    QMenu* fileMenu = nullptr;
    for (QAction* entry : window->menuBar()->actions()) {
        // The comparison finds the menu only if it was titled with the same translated text;
        // mnemonic marks are taken off both sides because a translation may place them
        // differently.
        if (entry->menu() && withoutMnemonic(entry->text()) == fileTitle) {
            fileMenu = entry->menu();
            break;
        }
    }
    if (!fileMenu) {
        window->addAction(printPreview);
        window->addAction(print);
        return;
    }
    // The last separator starts the last group. With New, a separator and Quit, the menu becomes
    // New, a separator, the two print entries, the old separator and Quit. Without a separator,
    // before stays null, and Qt then appends the entries.
    QAction* before = nullptr;
    const QList<QAction*> entries = fileMenu->actions();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if ((*it)->isSeparator()) {
            before = *it;
            break;
        }
    }
    fileMenu->insertSeparator(before);
    fileMenu->insertAction(before, printPreview);
    fileMenu->insertAction(before, print);
}

void LoomworkExport::setUserInterface(std::unique_ptr<LoomworkExportUserInterface> ui)
{
    // Takes ownership and destroys the previous object, so references from userInterface() must
    // not be kept across this call. Passing null brings the standard dialogs back at the next use.
    installedInterface() = std::move(ui);
}

LoomworkExportUserInterface& LoomworkExport::userInterface()
{
    std::unique_ptr<LoomworkExportUserInterface>& ui = installedInterface();
    if (!ui)
        ui = std::make_unique<LoomworkExportUserInterface>();
    return *ui;
}
