/*
 * Reads and writes the files and standard output of the commands, turning each failure it detects
 * into a FileError that names the file. Reading a document goes through readWholeFile, then the
 * unarchiver, then a check of its dates. Nothing is printed here; the caller that catches the
 * error reports it.
 */
#include "model/PatientRecordArchive.h"
#include "platform/core/SafeFileWriter.h"
#include "tools/pelion-doc/PelionDoc.h"

#include <QFile>
#include <cstdio>

namespace pelion_doc {

namespace {
// Far beyond any document (a million examinations is about 60 MB), and small enough that decoding it
// stays within memory.
constexpr qint64 kMaximumInputSize = qint64(256) << 20;
} // namespace

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError{path, QStringLiteral("cannot open: %1").arg(file.errorString())};
    // Checked before readAll, so an oversized file is refused without being loaded. The limit is
    // 256 * 1048576 = 268435456 bytes.
    if (file.size() > kMaximumInputSize)
        throw FileError{path, QStringLiteral("too large (%1 bytes)").arg(file.size())};
    QByteArray data = file.readAll();
    // readAll returns the bytes it got even after an error, so only the file's error state tells a
    // short read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw FileError{path, QStringLiteral("cannot read: %1").arg(file.errorString())};
    return data;
}

std::shared_ptr<PatientRecord> readDocument(const QString& path)
{
    const QByteArray data = readWholeFile(path);
    std::shared_ptr<PatientRecord> patient;
    try {
        patient = PatientRecordArchive::unarchiveObjectWithData(data);
    } catch (const ArchiveError& e) {
        throw FileError{path,
                        QStringLiteral("not a readable document: %1").arg(QString::fromStdString(e.what()))};
    }
    // One range of dates for every command: what from-json accepts and json writes.
    auto check = [&](const std::optional<Date>& date, const QString& what) {
        // An absent date passes.
        if (date && !date->isWithinIsoRange())
            throw FileError{path,
                            QStringLiteral("%1 (%2 s after 2001-01-01) lies outside the years -1000000 to "
                                           "1000000 that pelion-doc reads and writes")
                                .arg(what)
                                .arg(date->timeIntervalSinceReferenceDate(), 0, 'g', 17)};
    };
    if (patient) {
        check(patient->birthDate(), QStringLiteral("the birth date"));
        qsizetype index = 0;
        // Incremented before use, so the first examination is called 1.
        for (const BRRecordPtr& record : patient->brRecordsArray())
            check(record->examDate(), QStringLiteral("the exam date of examination %1").arg(++index));
    }
    return patient;
}

void writeWholeFile(const QString& path, const QByteArray& data)
{
    QString error;
    if (!SafeFileWriter::writeFile(path, data, &error))
        throw FileError{path, QStringLiteral("cannot write: %1").arg(error)};
}

void writeStandardOutput(const QByteArray& data)
{
    // Output can sit in the stream's buffer after fwrite succeeds; the flush brings out a failure
    // such as a full disk. Empty data passes, as 0 bytes written equals 0 asked.
    if (std::fwrite(data.constData(), 1, static_cast<std::size_t>(data.size()), stdout) !=
            static_cast<std::size_t>(data.size()) ||
        std::fflush(stdout) != 0)
        throw FileError{QStringLiteral("standard output"), QStringLiteral("cannot write")};
}

} // namespace pelion_doc
