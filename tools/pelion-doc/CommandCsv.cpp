// pelion-doc csv [--deidentify KEYFILE [--keep-notes]] FILE...: the examinations of one or more documents
// as one CSV table (RFC 4180) for research spreadsheets, with the document window's ages and scores.
// De-identified, identifiers become pseudonyms under the key in KEYFILE (made when absent), dates move by
// a whole-day shift per patient, and notes are left out unless kept.
#include "cohort/ExaminationTable.h"
#include "cohort/ResearchKey.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <cstdio>

namespace pelion_doc {

namespace {

struct Options
{
    QString keyFile;
    bool deidentify = false;
    bool keepNotes = false;
    QStringList files;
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
        if (argument == QLatin1String("--deidentify")) {
            if (++i == arguments.size())
                return options;
            options.keyFile = arguments.at(i);
            options.deidentify = true;
        } else if (argument.startsWith(QLatin1String("--deidentify="))) {
            options.keyFile = argument.mid(13);
            options.deidentify = true;
        } else if (argument == QLatin1String("--keep-notes")) {
            options.keepNotes = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return options; // an option this command does not know
        } else {
            break;
        }
    }
    options.files = arguments.mid(i);
    // Notes are kept or left out only in a de-identified table; the plain table always has them.
    options.valid = !options.files.isEmpty() && !(options.deidentify && options.keyFile.isEmpty()) &&
                    !(options.keepNotes && !options.deidentify);
    return options;
}

} // namespace

int runCsv(const QStringList& arguments)
{
    const Options options = parse(arguments);
    if (!options.valid) {
        std::fprintf(stderr, "usage: pelion-doc csv [--deidentify KEYFILE [--keep-notes]] FILE...\n");
        return kUsage;
    }
    std::optional<ResearchKey> key;
    if (options.deidentify) {
        QString error;
        bool created = false;
        key = ResearchKey::openOrCreate(options.keyFile, &error, &created);
        if (!key)
            throw FileError{options.keyFile, error};
        if (created) {
            std::fprintf(stderr,
                         "pelion-doc: %s: a new key was made; keep this file private, and use it again for "
                         "exports that must join with this one\n",
                         qPrintable(options.keyFile));
        }
    }

    const ExaminationTable table({key ? &*key : nullptr, options.keepNotes});
    QString text = table.header();
    int exitCode = kOk;
    for (const QString& path : options.files) {
        try {
            const auto patient = readDocument(path);
            const QString rows = patient ? table.rows(*patient) : QString();
            // A document without examinations (or without a patient) is read but gives nothing: say so,
            // so that a missing patient in the table is not a surprise.
            if (rows.isEmpty())
                std::fprintf(stderr, "pelion-doc: %s: no examinations, no rows\n", qPrintable(path));
            text += rows;
        } catch (const FileError& e) {
            std::fprintf(stderr, "pelion-doc: %s: %s\n", qPrintable(e.file), qPrintable(e.problem));
            exitCode = kBadInput;
        }
    }
    writeStandardOutput(text.toUtf8());
    return exitCode;
}

} // namespace pelion_doc
