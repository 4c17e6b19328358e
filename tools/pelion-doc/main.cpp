// pelion-doc: the document file from the command line. Commands are looked up in the table below; a new
// command is one source file with its run function and one line here.
#include "tools/pelion-doc/PelionDoc.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

using namespace pelion_doc;

const Command kCommands[] = {
    {"show", "FILE", "print the patient and the examinations of a document as text", 1, runShow},
    {"json", "FILE", "print a document as JSON", 1, runJson},
    {"from-json", "IN.json OUT", "write the document that a JSON file describes", 2, runFromJson},
    {"stream", "FILE", "print the object tree of any typedstream as JSON", 1, runStream},
    {"csv", "[--deidentify KEYFILE [--keep-notes]] FILE...",
     "print the examinations of documents as one CSV table, de-identified with a key", kOneOrMore, runCsv},
    {"summary", "[--recursive] PATH...",
     "print one CSV row per document (files, or the documents in folders)", kOneOrMore, runSummary},
    {"export", "[--to DIR] FILE...", "export both graphs of each document as PDF and PNG", kOneOrMore,
     runExport, true},
    {"report", "[--to DIR] FILE...", "write the series report of each document as PDF", kOneOrMore, runReport,
     true},
};

const Command* findCommand(const char* name)
{
    for (const Command& c : kCommands) {
        if (std::strcmp(name, c.name) == 0)
            return &c;
    }
    return nullptr;
}

void printUsage(std::FILE* to)
{
    std::fprintf(to, "usage: pelion-doc COMMAND ARGUMENTS\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(to, "  %-10s %-19s %s\n", c.name, c.arguments, c.summary);
}

} // namespace

int main(int argc, char** argv)
{
    const Command* named = argc > 1 ? findCommand(argv[1]) : nullptr;
    const std::unique_ptr<QCoreApplication> app = named && named->windowed
                                                      ? createWindowedApplication(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return kUsage;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(stdout);
        return kOk;
    }
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        if (c.argumentCount == kOneOrMore ? arguments.isEmpty() : arguments.size() != c.argumentCount) {
            std::fprintf(stderr, "usage: pelion-doc %s %s\n", c.name, c.arguments);
            return kUsage;
        }
        try {
            const int code = c.run(arguments);
            if (c.windowed) {
                // Every file the command writes is on the disk by the time it returns (written, flushed and
                // put in place, its folder flushed), and the settings are written as they change. Taking the
                // windowed application apart (fonts, platform, thread pools, Qt's globals) would only add
                // to the command's time, a good part of it for one small document.
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(code);
            }
            return code;
        } catch (const FileError& e) {
            std::fprintf(stderr, "pelion-doc: %s: %s\n", qPrintable(e.file), qPrintable(e.problem));
            return kBadInput;
        }
    }
    std::fprintf(stderr, "pelion-doc: unknown command \"%s\"\n\n", qPrintable(name));
    printUsage(stderr);
    return kUsage;
}
