/*
 * Finds the document files under a folder and turns each into a record or a summary. A listing is
 * filled by a recursive walk that shares one Listing and one cancel flag across its levels.
 * Reading passes through readPatient, which turns failures into a null record and a reason;
 * readPatientSummary stores that reason and adds the file's path, time and size either way.
 */
#include "cohort/ClinicReading.h"

#include "model/PatientRecordArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ClinicReading {

namespace {

// Far beyond any document (a million examinations is about 60 MB), small enough to decode in memory.
constexpr qint64 kMaximumFileSize = qint64(256) << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("ClinicWindow", text);
}

void listFolder(const QString& folder, const QString& extension, bool recursive,
                const std::atomic<bool>* cancelled, Listing* listing)
{
    // Recorded before the readability check, so a folder that cannot be read appears both here and
    // in the problems.
    listing->folders << folder;
    const QDir dir(folder);
    if (!dir.isReadable()) {
        listing->problems << QStringLiteral("%1: %2").arg(folder, tr("the folder cannot be read"));
        return;
    }
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable | QDir::System, QDir::Name);
    QStringList subfolders;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir()) {
            // isDir follows links, so a linked folder reaches this test and is dropped. A link to
            // a file is still listed, under the link's own path.
            if (!entry.isSymLink())
                subfolders << QDir::cleanPath(entry.absoluteFilePath());
        } else if (isDocumentFileName(entry.fileName(), extension)) {
            listing->files << QDir::cleanPath(entry.absoluteFilePath());
        }
    }
    if (!recursive) {
        listing->folders << subfolders;
        return;
    }
    // The flag is looked at only between subfolders, and a null flag means the walk cannot be
    // cancelled. After a cancel, the listing keeps what was found so far.
    for (const QString& subfolder : std::as_const(subfolders)) {
        if (cancelled && cancelled->load())
            return;
        listFolder(subfolder, extension, recursive, cancelled, listing);
    }
}

} // namespace

// The extension comes without its dot: for "abc", "a.ABC" passes while "abc" and ".abc" do not.
bool isDocumentFileName(const QString& fileName, const QString& extension)
{
    return !fileName.startsWith(QLatin1Char('.')) && fileName.size() > extension.size() + 1 &&
           fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive);
}

Listing listDocuments(const QString& folder, const QString& extension, bool recursive,
                      const std::atomic<bool>* cancelled)
{
    Listing listing;
    // Made absolute and clean once here; a relative folder is resolved against the current
    // directory.
    listFolder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), extension, recursive, cancelled,
               &listing);
    return listing;
}

std::shared_ptr<PatientRecord> readPatient(const QString& path, QString* problem)
{
    auto failed = [&](const QString& why) {
        if (problem)
            *problem = why;
        return std::shared_ptr<PatientRecord>();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(tr("cannot be opened: %1").arg(file.errorString()));
    // Checked before readAll, so an oversized file is never loaded. The limit is 256 * 1048576 =
    // 268435456 bytes, and a file of exactly that size still passes.
    if (file.size() > kMaximumFileSize)
        return failed(tr("too large to be a document (%1 bytes)").arg(file.size()));
    const QByteArray data = file.readAll();
    // readAll returns whatever it got even after an error, so without this check a cut-off file
    // would go on to be decoded.
    if (file.error() != QFileDevice::NoError)
        return failed(tr("cannot be read: %1").arg(file.errorString()));
    try {
        std::shared_ptr<PatientRecord> patient = PatientRecordArchive::unarchiveObjectWithData(data);
        if (!patient)
            return failed(tr("holds no patient"));
        return patient;
    } catch (const ArchiveError& e) {
        return failed(tr("not a readable document: %1").arg(QString::fromStdString(e.what())));
    } catch (const std::exception& e) {
        return failed(tr("cannot be read: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

PatientSummary readPatientSummary(const QString& path)
{
    // The file's state before its content is read: a write during the read then shows as a later change.
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    QString problem;
    const std::shared_ptr<PatientRecord> patient = readPatient(path, &problem);
    PatientSummary summary;
    if (patient) {
        try {
            // If this throws, the assignment does not happen and the summary stays empty apart
            // from the problem set below.
            summary = summarizePatient(*patient);
        } catch (const std::exception& e) {
            summary.problem = tr("cannot be read: %1").arg(QString::fromLocal8Bit(e.what()));
        }
    } else {
        summary.problem = problem;
    }
    // Set last, because the assignment from summarizePatient replaces the whole object and would
    // wipe these fields.
    summary.filePath = path;
    summary.lastModified = modified;
    summary.fileSize = size;
    return summary;
}

} // namespace ClinicReading
