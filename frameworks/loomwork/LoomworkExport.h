#pragma once

#include "platform/widgets/DrawingOutput.h"

#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class LoomworkDocument;
class QAction;
class QMainWindow;
class QPrinter;
class QTabWidget;
class QWidget;
class SafeFileWriter;

// The questions that export and printing put to the user. Export and printing ask through the one
// installed with LoomworkExport::setUserInterface, so that tests can answer in place of the user; the
// default shows Qt's file, message, print and print preview dialogs.
class LoomworkExportUserInterface
{
public:
    virtual ~LoomworkExportUserInterface();
    // The PDF file to export to, starting at suggestedPath; empty when cancelled. It must not ask about
    // replacing a file: the export asks once for the PDF and the PNG together.
    virtual QString chooseExportFileName(QWidget* parent, const QString& suggestedPath);
    // Shows the folder in the desktop's file manager.
    virtual void openFolder(const QString& folder);
    // The CSV file a table goes to, starting at suggestedPath; empty when cancelled. Like the above, it
    // does not ask about replacing.
    virtual QString chooseTableFileName(QWidget* parent, const QString& suggestedPath);
    // Whether the existing files (names without folder) may be replaced.
    virtual bool confirmReplace(QWidget* parent, const QStringList& fileNames);
    // The print dialog for printer; false when cancelled.
    virtual bool runPrintDialog(QWidget* parent, QPrinter& printer);
    // A print preview of what paint puts on printer, from which the user may print.
    virtual void runPrintPreview(QWidget* parent, QPrinter& printer,
                                 const std::function<void(QPrinter&)>& paint);
};

// Export and printing of a document window's selected page (a graph and its legend): as a landscape vector
// PDF page and a PNG image, or on a printer. Everything is painted by the views' own drawing code
// (LoomworkPrintable), never grabbed from the screen. File names made from typed text are made safe so
// that an export never writes outside its folder and never replaces a file without asking.
// The parts: LoomworkExportFileNames.cpp (file-name rules, folders), LoomworkExportRendering.cpp (the page's
// picture, PDF and PNG, page layout, printing a picture), LoomworkExportCommands.cpp (export and print of
// the selected page), LoomworkExportMenus.cpp (the print commands in the File menu) and
// LoomworkExportDialogs.cpp (the questions put to the user).
namespace LoomworkExport {

// What a page shows: its printable views, placed as they stand on the page, with the picture's origin at
// the top-left of the area they cover together. Empty when the page has no printable view of some size.
struct Picture
{
    QSizeF size;
    DrawFunction draw;
    bool isEmpty() const { return !draw || !(size.width() > 0.0) || !(size.height() > 0.0); }
};
Picture pictureOfPage(QWidget* page);

// Text turned into a part of a file name: no path separators, no control or invisible formatting
// characters, no runs of dots, no leading dots, dashes or blanks (nothing hidden, nothing that reads as an
// option), no trailing dots or blanks, at most maxUtf8Bytes bytes. May be empty.
QString safeFileNameComponent(const QString& text, int maxUtf8Bytes);
// "<identifier> <label>" from safe parts; "Untitled" stands in for an identifier with nothing left.
QString exportBaseName(const QString& identifier, const QString& label);
// The first of "<base>", "<base> 2", "<base> 3", ... for which neither "<name>.pdf" nor "<name>.png"
// exists in folder and that no HeldName of this process holds; empty when there is no such name below
// 10000.
QString unusedBaseName(const QString& folder, const QString& baseName);
// The first free name, found as unusedBaseName finds it but for files "<name><suffix>" of the suffixes
// given, held for this process's exports until the object goes. A file titled with its name when drawn but
// put in place later (a batch writes on other threads) holds it meanwhile: exports drawn in between take the
// next numbers instead of the same title, and the file claims this very name.
class HeldName
{
public:
    explicit HeldName(const QString& folder, const QString& baseName,
                      const QStringList& suffixes = {QStringLiteral(".pdf"), QStringLiteral(".png")});
    ~HeldName();
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;
    // "<base>" or "<base> <number>"; empty when every number below 10000 is taken.
    QString name() const { return m_name; }
    // Makes a Mode::ClaimName writer of "<folder>/<base><suffix>" claim this name first, then only the
    // numbers after it (one another program took meanwhile); without a name it numbers from one.
    void startNumbering(SafeFileWriter& writer) const;

private:
    QString m_key;
    QString m_name;
    int m_number = 0;
};
// Where an export goes without asking: the folder set with setExportFolder, else beside the document's
// file, or the user's Documents folder for a document never saved.
QString defaultExportFolder(const QString& documentFileName);
// Sends every later export without a dialog into one folder (a batch export of many documents); an empty
// folder restores the default.
void setExportFolder(const QString& folder);
// Letter where the locale measures in US units, else A4.
QPageSize defaultPageSize();

// How writeExport names its files: replacing the files at the paths given (callers ask first), or under
// the first numbered names free for both ("<name> 2.pdf" and "<name> 2.png"), never replacing a file, so
// that exports running at once into one folder each keep their files.
enum class Naming
{
    Replace,
    ClaimFreeNames
};
// Writes the picture as a one-page landscape PDF and as a PNG (two pixels per point) through
// SafeFileWriter: both are complete on disk before either appears. False with the reason in *error (the
// system's, e.g. "No space left on device") when a file could not be written; nothing is left half-written,
// and a replaced PDF whose PNG then failed is named in the reason. *written gets the paths written.
bool writeExport(const Picture& picture, const QString& pdfPath, const QString& pngPath, const QString& title,
                 QString* error, Naming naming = Naming::Replace, QStringList* written = nullptr);

// Where the end of an export without a dialog runs: the PNG encoding and the writing of both files, most
// of its time. Unset (the default), at once on the calling thread. A batch export of many documents sets
// one that runs the jobs on other threads, each as soon as it comes, those of one document too: the jobs of
// one ExportRecord keep their order among themselves where it matters (see detail::PageTurn), waiting only
// for jobs given before them, so a scheduler must start jobs in the order given. A job reports its failure
// through reportFailure on the thread that runs it, with no window.
using WriteScheduler = std::function<void(std::function<void()> job)>;
void setWriteScheduler(WriteScheduler scheduler);

namespace detail {
class PageTurn;
}

// The files one document's export has written so far, while an object of this class is in scope (Export
// Both Graphs writes two pages, each with its own report): a failure then names the files that exist.
// Shared with the export's jobs, which may finish after the object is gone.
class ExportRecord
{
public:
    ExportRecord();
    ~ExportRecord();
    ExportRecord(const ExportRecord&) = delete;
    ExportRecord& operator=(const ExportRecord&) = delete;
    std::shared_ptr<QStringList> files = std::make_shared<QStringList>();
    // The turn of the page exported last, which the next one follows.
    std::shared_ptr<detail::PageTurn> lastPage;
    static ExportRecord* current();

private:
    ExportRecord* m_previous;
};
// Says in the window's status bar which files an export wrote and where, with a button that opens that
// folder (an export without a dialog must never go unnoticed). Nothing for an empty list.
void announceExport(QMainWindow* window, const QStringList& files);
// Gives the window its status bar, as tall from the start as it is with the notice's button, so that the
// first export's notice never changes the size of the window's graphs.
void prepareExportNotice(QMainWindow* window);
// Prints the picture on one landscape page of printer.
bool printPicture(QPrinter& printer, const Picture& picture, QString* error);

// The export of tabView's selected page. With interactive it asks where, else it writes into
// defaultExportFolder under the first free name made from identifier and the tab's label, held (HeldName)
// from the moment the PDF is titled with it, and claimed as the files are put in place. Reports every
// failure to the user itself (reportFailure) and never throws for one; a cancelled dialog writes nothing.
// The paths written, empty when nothing was.
QStringList exportSelectedPage(QWidget* parent, QTabWidget* tabView, const QString& identifier,
                               const QString& documentFileName, bool interactive);
// Prints tabView's selected page, with the print dialog or as a print preview; reports failures itself.
void printSelectedPage(QWidget* parent, QTabWidget* tabView, const QString& documentName, bool preview);
// Adds Print… (the platform's print shortcut) and Print Preview… to the window's File menu (or a menu
// of their own when the window has none). Each copies the window into the records first and shows the
// current examination afterwards, like the document's own commands.
void installPrintCommands(LoomworkDocument* document, QMainWindow* window, QTabWidget* tabView);
// Puts actions, as a group of their own, into the window's File menu just above its last group (Quit),
// or onto the window itself when it has no File menu (their shortcuts work either way).
void insertIntoFileMenu(QMainWindow* window, const QList<QAction*>& actions);

// Replaces the questions; nullptr restores the dialogs.
void setUserInterface(std::unique_ptr<LoomworkExportUserInterface> ui);
LoomworkExportUserInterface& userInterface();

} // namespace LoomworkExport
