// pelion-doc summary [--recursive] PATH...: the clinic table of Pelion's clinic window as CSV, one row
// per document: the documents named, and those in each folder named (and below it, with --recursive).
// Files are read in parallel; for more than three, a progress line per file goes to standard error
// (standard output holds the table). A file that cannot be read gets a row with the reason, is named on
// standard error, and makes the exit status 1.
#include "cohort/ClinicReading.h"
#include "cohort/SeverityBands.h"
#include "cohort/SummaryTable.h"
#include "platform/core/UserDefaults.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>
#include <cstdio>

namespace pelion_doc {

namespace {

constexpr qsizetype kQuietCount = 3;

struct Options
{
    bool recursive = false;
    QStringList paths;
    bool valid = false;
};

Options parse(const QStringList& arguments)
{
    Options options;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            ++i;
            break;
        }
        if (argument == QLatin1String("--recursive") || argument == QLatin1String("-r"))
            options.recursive = true;
        else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1)
            return options;
        else
            break;
    }
    options.paths = arguments.mid(i);
    options.valid = !options.paths.isEmpty();
    return options;
}

} // namespace

int runSummary(const QStringList& arguments)
{
    const Options options = parse(arguments);
    if (!options.valid) {
        std::fprintf(stderr, "usage: pelion-doc summary [--recursive] PATH...\n");
        return kUsage;
    }
    // Pelion's own settings: the document extension and the severity bands the user set in the clinic
    // window, so the table says what the window says.
    QCoreApplication::setOrganizationName(QStringLiteral("Pelion"));
    QCoreApplication::setApplicationName(QStringLiteral("Pelion"));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{QStringLiteral("DataFile Extension"), QStringLiteral("pelion")}});
    SeverityBands::registerDefaults(defaults);
    const QString extension = defaults.stringForKey(QStringLiteral("DataFile Extension"));
    const QList<SeverityBand> bands = SeverityBands::bands(defaults);

    int exitCode = kOk;
    QStringList files;
    for (const QString& path : options.paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << path;
            continue;
        }
        const ClinicReading::Listing listing =
            ClinicReading::listDocuments(path, extension, options.recursive);
        for (const QString& problem : listing.problems) {
            std::fprintf(stderr, "pelion-doc: %s\n", qPrintable(problem));
            exitCode = kBadInput;
        }
        // Named as the user named the folder, so the table reads the same on every machine.
        const QDir base(path);
        for (const QString& file : listing.files)
            files << QDir::cleanPath(path + QLatin1Char('/') + base.relativeFilePath(file));
    }

    QFuture<PatientSummary> reading = QtConcurrent::mapped(files, &ClinicReading::readPatientSummary);
    const LocalDays days;
    QString table = SummaryTable::header();
    const qsizetype count = files.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& file = files.at(i);
        const PatientSummary summary = reading.resultAt(static_cast<int>(i));
        if (count > kQuietCount) {
            std::fprintf(stderr, "[%lld/%lld] %s\n", static_cast<long long>(i + 1),
                         static_cast<long long>(count), qPrintable(file));
        }
        if (!summary.isReadable()) {
            std::fprintf(stderr, "pelion-doc: %s: %s\n", qPrintable(file), qPrintable(summary.problem));
            exitCode = kBadInput;
        }
        table += SummaryTable::row(summary, file, bands, days);
    }
    writeStandardOutput(table.toUtf8());
    return exitCode;
}

} // namespace pelion_doc
