#pragma once

#include "model/PatientRecord.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>

// The pieces every pelion-doc command shares: the command table's entry, the failure that names a file,
// and reading and writing files (a file is written whole or not at all).
namespace pelion_doc {

// Exit codes: 0 done, 1 bad input or a file that cannot be read or written, 2 wrong usage.
enum ExitCode
{
    kOk = 0,
    kBadInput = 1,
    kUsage = 2
};

struct Command
{
    const char* name;
    const char* arguments; // for the usage text, e.g. "FILE"
    const char* summary;
    int argumentCount; // kOneOrMore: any number but none
    int (*run)(const QStringList& arguments);
    // Builds document windows: runs with the widgets' application object on the offscreen platform.
    bool windowed = false;
};

constexpr int kOneOrMore = -1;

// A problem with one file; main prints "pelion-doc: FILE: problem" and exits with kBadInput.
struct FileError
{
    QString file;
    QString problem;
};

// The whole file; throws FileError when it cannot be read or is unreasonably large.
QByteArray readWholeFile(const QString& path);
// The patient of a document file, nullptr for a document whose root is nil; throws FileError.
std::shared_ptr<PatientRecord> readDocument(const QString& path);
// Replaces `path` with `data` atomically (SafeFileWriter): the old file stays whole when the new one
// cannot be written; throws FileError with the system's reason.
void writeWholeFile(const QString& path, const QByteArray& data);
// Writes to standard output; throws FileError naming "standard output" when that fails.
void writeStandardOutput(const QByteArray& data);

// The application object for a windowed command: QApplication on the offscreen platform, so that no
// window ever appears and no display is needed.
std::unique_ptr<QCoreApplication> createWindowedApplication(int& argc, char** argv);

int runShow(const QStringList& arguments);
int runJson(const QStringList& arguments);
int runFromJson(const QStringList& arguments);
int runStream(const QStringList& arguments);
int runCsv(const QStringList& arguments);
int runExport(const QStringList& arguments);
int runSummary(const QStringList& arguments);
int runReport(const QStringList& arguments);

} // namespace pelion_doc
