// pelion-doc export [--to DIR] FILE...: exports each document as Pelion's automatic export does (both
// graphs, each as a PDF and a PNG), without a display and without a dialog.
// pelion-doc report [--to DIR] FILE...: writes each document's series report as "<identifier> Report.pdf".
// Every document is opened the way Pelion opens it, in a window of the offscreen platform that nobody
// sees; the failures the program would show in message boxes are collected and printed instead.
#include "app/MainInterface.h"
#include "document/BRDocument.h"
#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <cstdio>

namespace pelion_doc {

namespace {

// More documents than this get a progress line each.
constexpr qsizetype kQuietCount = 3;

// What would have been shown to the user while one document was handled.
struct Problems
{
    QStringList messages;
};

Problems* g_problems = nullptr;

void note(const QString& what, const QString& reason)
{
    if (g_problems)
        g_problems->messages << (reason.isEmpty() ? what : what + QLatin1Char(' ') + reason);
}

// The document machinery's questions, answered without a user: nothing is saved, nothing is asked for.
class QuietDocumentUserInterface : public DocumentUserInterface
{
public:
    SaveChoice askToSaveChanges(QWidget*, const QString&) override { return SaveChoice::DontSave; }
    bool confirmRevert(QWidget*, const QString&) override { return false; }
    QStringList chooseFilesToOpen(QWidget*, const QString&) override { return {}; }
    QString chooseSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    void showError(QWidget*, const QString& title, const QString& message) override { note(title, message); }
};

// The export's questions: never asked by the automatic export, refused should one come.
class QuietExportUserInterface : public LoomworkExportUserInterface
{
public:
    QString chooseExportFileName(QWidget*, const QString&) override
    {
        note(QStringLiteral("The export asked where to write."), QString());
        return {};
    }
    bool confirmReplace(QWidget*, const QStringList&) override { return false; }
    bool runPrintDialog(QWidget*, QPrinter&) override { return false; }
    void runPrintPreview(QWidget*, QPrinter&, const std::function<void(QPrinter&)>&) override {}
};

struct Options
{
    QString folder; // empty: beside each document
    QStringList files;
    bool valid = false;
};

Options parse(const QStringList& arguments)
{
    Options options;
    bool folderGiven = false;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            ++i;
            break;
        }
        if (argument == QLatin1String("--to")) {
            if (++i == arguments.size())
                return options;
            options.folder = arguments.at(i);
            folderGiven = true;
        } else if (argument.startsWith(QLatin1String("--to="))) {
            options.folder = argument.mid(5);
            folderGiven = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return options; // an option this command does not know
        } else {
            break;
        }
    }
    options.files = arguments.mid(i);
    options.valid = !options.files.isEmpty() && !(folderGiven && options.folder.isEmpty());
    return options;
}

// What a batch does with each open document; problems are noted, not thrown.
using DocumentAction = void (*)(Document* document);

void exportBothGraphs(Document* document)
{
    if (auto* toolkitDocument = qobject_cast<LoomworkDocument*>(document)) {
        guarded(document->window(), QStringLiteral("The document could not be exported."),
                [&] { toolkitDocument->autoExport(); });
    } else {
        note(QStringLiteral("The document could not be exported:"),
             QStringLiteral("its kind has no export."));
    }
}

void writeSeriesReport(Document* document)
{
    if (auto* patientDocument = qobject_cast<BRDocument*>(document)) {
        patientDocument->exportSeriesReport(false); // reports its own failures
    } else {
        note(QStringLiteral("The report could not be written:"),
             QStringLiteral("the document has no series."));
    }
}

// Opens one document, runs the action on it and closes it; the problems met, empty when all went well.
QStringList handleOne(DocumentController& controller, const QString& path, DocumentAction action)
{
    Problems problems;
    g_problems = &problems;
    if (!QFileInfo(path).isFile()) {
        note(QStringLiteral("The document could not be opened:"), QStringLiteral("no such file."));
    } else if (Document* document = controller.openDocumentWithContentsOfFile(path)) {
        action(document);
        controller.closeDocument(document);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else if (problems.messages.isEmpty()) {
        note(QStringLiteral("The document could not be opened."), QString());
    }
    g_problems = nullptr;
    return problems.messages;
}

} // namespace

std::unique_ptr<QCoreApplication> createWindowedApplication(int& argc, char** argv)
{
    // Chosen before the application object exists, and only for this process: no display is needed and
    // no window appears.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so each time a window asks for what it cannot do (raise, size hints);
    // that is expected here and would bury the messages about documents.
    static QtMessageHandler standard = nullptr;
    standard =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
                return;
            standard(type, context, message);
        });
    return std::make_unique<QApplication>(argc, argv);
}

namespace {

// Runs action on every document named, the batch way: progress lines, failures named on standard error
// while the others are still done, Pelion's Open Recent list left as it was.
int runBatch(const QStringList& arguments, const char* command, const char* notDone, DocumentAction action)
{
    const Options options = parse(arguments);
    if (!options.valid) {
        std::fprintf(stderr, "usage: pelion-doc %s [--to DIR] FILE...\n", command);
        return kUsage;
    }
    if (!options.folder.isEmpty()) {
        if (!QDir().mkpath(options.folder))
            throw FileError{options.folder, QStringLiteral("cannot create the folder")};
        LoomworkExport::setExportFolder(options.folder);
    }

    // Pelion's own start-up, without its main interface and without opening a first document: the same
    // document type, names and translations, so the files are the ones Pelion would write.
    ApplicationLaunch launch(pelionApplicationDescription());
    DocumentController& controller = *launch.documentController();
    controller.setUserInterface(std::make_unique<QuietDocumentUserInterface>());
    LoomworkExport::setUserInterface(std::make_unique<QuietExportUserInterface>());
    const FailureReporter previous =
        setFailureReporter([](QWidget*, const QString& what, const QString& reason) { note(what, reason); });

    // Opening a document puts it on Pelion's Open Recent list; a batch leaves the list as it was.
    const QStringList recent = controller.recentDocuments().fileNames();

    QStringList failed;
    const qsizetype count = options.files.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = options.files.at(i);
        if (count > kQuietCount) {
            std::printf("[%lld/%lld] %s\n", static_cast<long long>(i + 1), static_cast<long long>(count),
                        qPrintable(path));
            std::fflush(stdout);
        }
        const QStringList problems = handleOne(controller, path, action);
        if (!problems.isEmpty()) {
            failed << path;
            std::fprintf(stderr, "pelion-doc: %s: %s\n", qPrintable(path),
                         qPrintable(problems.join(QLatin1Char(' '))));
        }
    }

    controller.recentDocuments().clear();
    for (auto it = recent.crbegin(); it != recent.crend(); ++it)
        controller.recentDocuments().noteNewRecentDocument(*it);
    setFailureReporter(previous);
    LoomworkExport::setUserInterface(nullptr);
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "pelion-doc: %lld of %lld documents %s: %s\n",
                     static_cast<long long>(failed.size()), static_cast<long long>(count), notDone,
                     qPrintable(failed.join(QStringLiteral(", "))));
        return kBadInput;
    }
    return kOk;
}

} // namespace

int runExport(const QStringList& arguments)
{
    return runBatch(arguments, "export", "not exported", exportBothGraphs);
}

int runReport(const QStringList& arguments)
{
    return runBatch(arguments, "report", "without a report", writeSeriesReport);
}

} // namespace pelion_doc
