// pelion-doc export [--to DIR] FILE...: exports each document as Pelion's automatic export does (both
// graphs, each as a PDF and a PNG), without a display and without a dialog.
// pelion-doc report [--to DIR] FILE...: writes each document's series report as "<identifier> Report.pdf".
// Every document is opened the way Pelion opens it, in a window of the offscreen platform that nobody
// sees; the failures the program would show in message boxes are collected and printed instead.
#include "app/MainInterface.h"
#include "document/BRDocument.h"
#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "platform/core/CoreBudget.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

namespace pelion_doc {

namespace {

// More documents than this get a progress line each.
constexpr qsizetype kQuietCount = 3;

// What would have been shown to the user while one document was handled.
struct Problems
{
    std::mutex mutex;
    QStringList messages;
};

// The document whose problems are being collected on this thread: the one being opened on the main
// thread, the one whose files a worker is writing.
thread_local Problems* g_problems = nullptr;

void note(const QString& what, const QString& reason)
{
    if (g_problems) {
        const std::lock_guard lock(g_problems->mutex);
        g_problems->messages << (reason.isEmpty() ? what : what + QLatin1Char(' ') + reason);
    }
}

// The document machinery's questions, answered without a user: nothing is saved, nothing is asked for.
class QuietDocumentUserInterface : public DocumentUserInterface
{
public:
    SaveChoice askToSaveChanges(QWidget*, const QString&) override { return SaveChoice::DontSave; }
    bool confirmRevert(QWidget*, const QString&) override { return false; }
    QStringList chooseFilesToOpen(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    // A terminal has no "Show Details": the technical reason follows the plain one.
    void showError(QWidget*, const QString& title, const QString& message, const QString& details) override
    {
        note(title,
             details.isEmpty() ? message : message + QStringLiteral(" (") + details + QLatin1Char(')'));
    }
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

// Opens one document, runs the action on it and closes it, collecting the problems met into `problems`;
// the writing of exported files is left to the write scheduler.
void handleOne(DocumentController& controller, const QString& path, DocumentAction action, Problems& problems)
{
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
}

// One document in flight: its problems so far (those met while it was opened and drawn, then those of the
// writing of its files, in that order), and whether it is done: opened, drawn and every file written.
struct Pending
{
    QString path;
    Problems problems;
    Problems writing;
    // The opening and each writing job not done yet.
    std::atomic<int> unfinished{1};
    std::promise<void> finished;
    std::future<void> done = finished.get_future();

    void partDone()
    {
        if (unfinished.fetch_sub(1) == 1)
            finished.set_value();
    }
    QStringList messages() const { return problems.messages + writing.messages; }
};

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
// while the others are still done, Pelion's Open Recent list and last document folder left as they were.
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

    // Opening a document would put it on Pelion's Open Recent list and make its folder the one Pelion's
    // Open dialog starts in; a batch leaves both as they were.
    controller.recentDocuments().setRecording(false);
    controller.setRemembersLastFolder(false);

    // Documents are opened and drawn here, one after another (windows live on this thread); the PNG
    // encoding and the writing of exports, most of the time, run on the other cores, several documents at
    // once. A page holds the next free name from the moment it is drawn (its PDF is titled with it) and its
    // files claim that name as they are put in place, so documents with one identifier each keep their
    // own, numbered in the order given. What is printed, and its order, is as if each document were done
    // before the next: a document's progress line and problems come out once those of the one before it have.
    // Writers mostly wait (for an encoding, for the disk); the encodings themselves share the cores with
    // this thread (CoreBudget).
    QThreadPool writers;
    writers.setMaxThreadCount(std::max(1, CoreBudget::cores() - 1));
    // Drawn pages wait in memory for a writer; this many documents at most.
    const std::size_t maxInFlight = 2 * static_cast<std::size_t>(writers.maxThreadCount()) + 1;
    std::deque<std::unique_ptr<Pending>> inFlight;
    // A document's writing starts while it is still being drawn: its first page's files go to the disk
    // while the second page draws.
    Pending* opening = nullptr;
    LoomworkExport::setWriteScheduler([&writers, &opening](std::function<void()> job) {
        Pending* pending = opening;
        pending->unfinished.fetch_add(1);
        writers.start([pending, job = std::move(job)] {
            g_problems = &pending->writing;
            guarded(nullptr, QStringLiteral("The document could not be exported."), job);
            g_problems = nullptr;
            pending->partDone();
        });
    });

    QStringList failed;
    const qsizetype count = options.files.size();
    qsizetype reported = 0;
    // Prints the documents done, in order: all that are ready, or (waiting) the next one.
    auto report = [&](bool wait) {
        while (!inFlight.empty()) {
            Pending& pending = *inFlight.front();
            if (!wait && pending.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
            pending.done.wait();
            ++reported;
            if (count > kQuietCount) {
                std::printf("[%lld/%lld] %s\n", static_cast<long long>(reported),
                            static_cast<long long>(count), qPrintable(pending.path));
                std::fflush(stdout);
            }
            if (const QStringList messages = pending.messages(); !messages.isEmpty()) {
                failed << pending.path;
                std::fprintf(stderr, "pelion-doc: %s: %s\n", qPrintable(pending.path),
                             qPrintable(messages.join(QLatin1Char(' '))));
            }
            inFlight.pop_front();
            if (wait)
                return;
        }
    };
    for (qsizetype i = 0; i < count; ++i) {
        auto pending = std::make_unique<Pending>();
        pending->path = options.files.at(i);
        opening = pending.get();
        handleOne(controller, pending->path, action, pending->problems);
        opening = nullptr;
        pending->partDone();
        inFlight.push_back(std::move(pending));
        report(false);
        while (inFlight.size() >= maxInFlight)
            report(true);
    }
    while (!inFlight.empty())
        report(true);
    LoomworkExport::setWriteScheduler(nullptr);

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
    // An export reads no image file: Qt's plug-ins for image formats (and the libraries they bring) would
    // be loaded only to find the format of the window's standard icons, which come from Qt's resources in
    // one it reads itself. No plug-in is looked for from here on; the style, which one could provide, is
    // chosen first, as it would be otherwise.
    QApplication::style();
    QCoreApplication::setLibraryPaths({});
    return runBatch(arguments, "export", "not exported", exportBothGraphs);
}

int runReport(const QStringList& arguments)
{
    return runBatch(arguments, "report", "without a report", writeSeriesReport);
}

} // namespace pelion_doc
