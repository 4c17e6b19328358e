/*
 * Runs one plug-in on a set of DICOM files from the command line and then imports what arrives in
 * the incoming folder. Arguments are checked completely before any folder is created or file
 * opened; then images, plug-in, importer and optional archive store are set up in that order. The
 * rest happens in the event loop: the filter runs first, importing starts when it has finished,
 * and a shared check ends the program once enough files are done. A timeout or a signal can end it
 * too. Signal connections capture run()'s locals by reference, which works because the loop runs
 * inside run().
 */
#include "viewer/ViewerHost.h"

#include "viewer/ArchiveStore.h"
#include "viewer/BrowserController.h"
#include "viewer/IncomingImporter.h"
#include "viewer/PluginLoader.h"
#include "viewer/ViewerController.h"
#include "viewer/ViewerImage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSuccess = 0;
constexpr int kTimedOut = 1;
constexpr int kBadUsage = 2;

const char* const kUsage =
    "usage: viewer-host --documents DIR [--plugins DIR] [--set KEY=VALUE]... --run NAME [--image N]\n"
    "                   [--exit-after-imports N] [--timeout SECONDS]\n"
    "                   [--store-to AET@HOST:PORT [--calling-aet AET]] FILE.dcm...\n";

// The AE title viewer-host calls the archive with, unless --calling-aet names another.
const char* const kDefaultCallingAETitle = "PELION-VIEWER";

// For a command line that cannot be accepted: prints the reason and the usage text.
int usageError(const QString& message)
{
    std::fprintf(stderr, "viewer-host: %s\n%s", qPrintable(message), kUsage);
    return kBadUsage;
}

// For a well-formed command line that cannot be carried out: the same exit status as a usage
// error, but without the usage text.
int failure(const QString& message)
{
    std::fprintf(stderr, "viewer-host: %s\n", qPrintable(message));
    return kBadUsage;
}

// SIGINT and SIGTERM end the event loop through a socket pair, the one safe thing a handler can do.
int s_signalSockets[2] = {-1, -1};

// Writes to one end of the pair; the notifier in run() wakes on the other. write() may be called
// from a signal handler, and the byte's value does not matter.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(s_signalSockets[0], &byte, 1);
}

} // namespace

int ViewerHost::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Makes "-image 2" mean the same as "--image 2" instead of a string of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption documentsOption(QStringLiteral("documents"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption pluginsOption(QStringLiteral("plugins"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption setOption(QStringLiteral("set"), QString(), QStringLiteral("KEY=VALUE"));
    const QCommandLineOption runOption(QStringLiteral("run"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption imageOption(QStringLiteral("image"), QString(), QStringLiteral("N"));
    const QCommandLineOption importsOption(QStringLiteral("exit-after-imports"), QString(),
                                           QStringLiteral("N"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption storeToOption(QStringLiteral("store-to"), QString(),
                                           QStringLiteral("AET@HOST:PORT"));
    const QCommandLineOption callingOption(QStringLiteral("calling-aet"), QString(), QStringLiteral("AET"));
    parser.addOptions({documentsOption, pluginsOption, setOption, runOption, imageOption, importsOption,
                       timeoutOption, storeToOption, callingOption});
    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    for (const QCommandLineOption* single :
         {&documentsOption, &pluginsOption, &runOption, &imageOption, &importsOption, &timeoutOption,
          &storeToOption, &callingOption}) {
        // value() would silently use the last of several values, so repeats are refused. --set is
        // missing from the list because it may be repeated.
        if (parser.values(*single).size() > 1)
            return usageError(QStringLiteral("--%1 given more than once").arg(single->names().first()));
    }
    const QString documents = parser.value(documentsOption);
    // Without --plugins, the plug-ins installed with the host.
    const QString plugins =
        parser.isSet(pluginsOption) ? parser.value(pluginsOption) : PluginLoader::defaultFolder();
    const QString runName = parser.value(runOption);
    if (documents.isEmpty())
        return usageError(QStringLiteral("--documents DIR is required"));
    if (plugins.isEmpty())
        return usageError(QStringLiteral("--plugins takes a folder"));
    if (runName.isEmpty())
        return usageError(QStringLiteral("--run NAME is required"));
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return usageError(QStringLiteral("no DICOM file given"));

    QVariantMap settings;
    for (const QString& assignment : parser.values(setOption)) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        // Refuses both a missing "=" (-1) and an empty key (0). Only the first "=" separates:
        // "a=b=c" sets "a" to "b=c", and "a=" sets an empty text.
        if (equals <= 0)
            return usageError(QStringLiteral("--set takes KEY=VALUE, not \"%1\"").arg(assignment));
        // A key given twice keeps its last value.
        settings.insert(assignment.left(equals), assignment.mid(equals + 1));
    }

    bool ok = true;
    int imageIndex = 0;
    if (parser.isSet(imageOption)) {
        imageIndex = parser.value(imageOption).toInt(&ok);
        // The index counts from 0, so three files allow 0 to 2. The limit of 32767 is the largest
        // value of the 16-bit index the view stores, which the cast further down depends on.
        if (!ok || imageIndex < 0 || imageIndex >= files.size() || imageIndex > 32767)
            return usageError(QStringLiteral("--image %1 is not the index of one of the %2 files")
                                  .arg(parser.value(imageOption))
                                  .arg(files.size()));
    }
    // -1 means no count was asked for, and imports then never end the run; 0 ends it as soon as
    // the filter has finished.
    int importsWanted = -1;
    if (parser.isSet(importsOption)) {
        importsWanted = parser.value(importsOption).toInt(&ok);
        if (!ok || importsWanted < 0)
            return usageError(QStringLiteral("--exit-after-imports takes a count, not \"%1\"")
                                  .arg(parser.value(importsOption)));
    }
    double timeoutSeconds = 0;
    if (parser.isSet(timeoutOption)) {
        timeoutSeconds = parser.value(timeoutOption).toDouble(&ok);
        // The negated comparison also refuses NaN. The upper limit is 24 days, 2073600 seconds,
        // which is 2073600000 milliseconds and still fits the int the timer takes.
        if (!ok || !(timeoutSeconds > 0) || timeoutSeconds > 24 * 3600 * 24)
            return usageError(QStringLiteral("--timeout takes a positive number of seconds, not \"%1\"")
                                  .arg(parser.value(timeoutOption)));
    }

    std::optional<ArchiveAddress> archive;
    QString callingAETitle = QString::fromLatin1(kDefaultCallingAETitle);
    if (parser.isSet(storeToOption)) {
        QString error;
        archive = ArchiveAddress::fromString(parser.value(storeToOption), &error);
        if (!archive)
            return usageError(QStringLiteral("--store-to: %1").arg(error));
    }
    if (parser.isSet(callingOption)) {
        // The title is used only when calling the archive, so giving it alone is refused rather
        // than ignored.
        if (!archive)
            return usageError(QStringLiteral("--calling-aet is for --store-to"));
        QString error;
        // The same rules as the archive's title.
        const auto calling =
            ArchiveAddress::fromString(parser.value(callingOption) + QStringLiteral("@h:1"), &error);
        if (!calling)
            return usageError(QStringLiteral("--calling-aet: %1").arg(error));
        // The host "h" and port 1 added above merely complete the address form; only the title is
        // taken from the result.
        callingAETitle = calling->aeTitle;
    }

    // Checked here because a missing folder would otherwise look like one without plug-ins.
    if (!QFileInfo(plugins).isDir())
        return failure(QStringLiteral("the plug-ins folder %1 does not exist").arg(plugins));
    BrowserController browser(documents);
    QString error;
    if (!browser.createDirectories(&error))
        return failure(error);

    // Filled in command-line order, and one unreadable file ends the run, so the index checked
    // against the file count also fits this list.
    QList<std::shared_ptr<ViewerImage>> images;
    for (const QString& file : files) {
        auto image = ViewerImage::imageWithContentsOfFile(file, &error);
        if (!image)
            return failure(QStringLiteral("cannot open %1").arg(error));
        images.append(image);
    }

    QStringList problems;
    QList<PluginDescription> matches;
    // Refused bundles are mentioned only when nothing matches; a broken neighbour does not disturb
    // a run whose plug-in was found.
    for (const PluginDescription& description : PluginLoader::descriptionsInFolder(plugins, &problems)) {
        if (description.answersTo(runName))
            matches.append(description);
    }
    if (matches.isEmpty()) {
        QString message = QStringLiteral("no plug-in named \"%1\" in %2").arg(runName, plugins);
        for (const QString& problem : problems)
            message += QStringLiteral("\n  refused: ") + problem;
        return failure(message);
    }
    // Menu titles need not be unique across bundles, so an ambiguous name is an error rather than
    // a silent choice of the first.
    if (matches.size() > 1)
        return failure(QStringLiteral("more than one plug-in answers to \"%1\"").arg(runName));
    const PluginDescription& description = matches.first();
    std::unique_ptr<PluginFilter> plugin = PluginLoader::instantiate(description, &error);
    if (!plugin)
        return failure(error);
    // The name may be the principal class instead of a title; the filter is then given the first
    // title, which a description that was read successfully always has.
    const QString menuName =
        description.menuTitles.contains(runName) ? runName : description.menuTitles.first();

    ViewerController viewer(images);
    viewer.imageView()->setCurImage(static_cast<std::int16_t>(imageIndex));
    // Settings go in before initPlugin(), so the plug-in can read them there. The viewer window is
    // set only just before the filter runs.
    plugin->setSettings(settings);
    plugin->initPlugin();

    // Only constructed here; it neither watches nor scans until start() is called after the
    // filter.
    IncomingImporter importer(browser.incomingDirectory(), browser.databaseDirectory(),
                              browser.documentsDirectory() + QStringLiteral("/NOT READABLE"));
    // With an archive, an import counts once the archive has confirmed it.
    std::unique_ptr<ArchiveStore> store;
    int archived = 0;
    if (archive) {
        store = std::make_unique<ArchiveStore>(
            *archive, callingAETitle, browser.documentsDirectory() + QStringLiteral("/OUTGOING.noindex"));
        // Started before the event loop, so an archive store that cannot start ends the run before
        // the filter has done anything.
        if (!store->start(&error))
            return failure(error);
    }
    bool filterDone = false;
    // Called after each event that can meet the condition. With an archive and a count of 2, two
    // imported files of which one is confirmed give 1, and the run goes on.
    auto finishIfDone = [&] {
        const int done = store ? archived : importer.importedCount();
        if (filterDone && importsWanted >= 0 && done >= importsWanted)
            QCoreApplication::exit(kSuccess);
    };
    QObject::connect(&importer, &IncomingImporter::imported, [&](const QString& path) {
        std::fprintf(stdout, "imported %s\n", qPrintable(QDir::toNativeSeparators(path)));
        // Flushed per line, because stdout to a pipe is buffered and a waiting reader would
        // otherwise see the line late.
        std::fflush(stdout);
        // With a store, an import only queues the file; the count rises in the handler for stored
        // below.
        if (store)
            store->enqueue(path);
        finishIfDone();
    });
    if (store) {
        QObject::connect(store.get(), &ArchiveStore::stored, [&](const QString& path, const QString&) {
            ++archived;
            std::fprintf(stdout, "archived %s\n", qPrintable(QDir::toNativeSeparators(path)));
            std::fflush(stdout);
            finishIfDone();
        });
    }
    // Rejected files are reported but do not count towards the number of imports wanted.
    QObject::connect(&importer, &IncomingImporter::rejected, [](const QString& path, const QString& reason) {
        std::fprintf(stderr, "viewer-host: not imported %s: %s\n", qPrintable(path), qPrintable(reason));
    });

    // Like the viewer's menu: the filter runs on the main thread once the event loop is going.
    QTimer::singleShot(0, [&] {
        plugin->setViewerController(&viewer);
        // A plug-in's exception must not take the viewer down with it; it is reported and the viewer
        // goes on importing.
        try {
            const std::int64_t result = plugin->filterImage(menuName);
            std::fprintf(stderr, "viewer-host: %s returned %lld\n", qPrintable(menuName),
                         static_cast<long long>(result));
        } catch (const std::exception& exception) {
            std::fprintf(stderr, "viewer-host: %s failed: %s\n", qPrintable(menuName), exception.what());
        } catch (...) {
            std::fprintf(stderr, "viewer-host: %s failed with an unknown exception\n", qPrintable(menuName));
        }
        // Reached after an exception too, so files the filter delivered before failing are still
        // imported and the count can still be met.
        filterDone = true;
        importer.start();
        // Needed for a count of 0, where no import has to happen to trigger the check.
        finishIfDone();
    });
    QTimer timeout;
    // Without --timeout the value stays 0 and the timer is never started.
    if (timeoutSeconds > 0) {
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [&] {
            // The maximum prints a count that was not given, held as -1, as 0.
            std::fprintf(stderr,
                         "viewer-host: timed out after %g seconds with %d of %d imports (%d archived)\n",
                         timeoutSeconds, importer.importedCount(), std::max(importsWanted, 0), archived);
            QCoreApplication::exit(kTimedOut);
        });
        // Counts from here, before the loop starts: 1.5 seconds become 1500 milliseconds. The
        // timer fires from the event loop, so a filter that blocks the main thread delays it.
        timeout.start(static_cast<int>(timeoutSeconds * 1000));
    }

    std::unique_ptr<QSocketNotifier> signalNotifier;
    // When the pair cannot be created, no handlers are installed and both signals keep the effect
    // they had. Close-on-exec keeps the sockets out of programs started from this process.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalSockets) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(s_signalSockets[1], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&] {
            char byte = 0;
            // The byte must be taken out, or the notifier would fire again for the same signal.
            [[maybe_unused]] const auto ignored = ::read(s_signalSockets[1], &byte, 1);
            // Without a count to reach, a signal is the normal end.
            QCoreApplication::exit(importsWanted < 0 ? kSuccess : kTimedOut);
        });
        // Installed only after the notifier is connected, so each byte written has a reader.
        // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR.
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }

    // Returns the code given to exit(): 0 when the count is reached or a signal comes with no
    // count set, 1 for a timeout or a signal while a count was set.
    const int status = QCoreApplication::exec();
    // The plug-in goes first (its destructor is its dealloc), while the application still runs.
    plugin.reset();
    // Files not yet confirmed stay in the outgoing folder for the next run.
    store.reset();
    // The viewer window and the importer are destroyed on return, after the plug-in that was given
    // the window.
    return status;
}
