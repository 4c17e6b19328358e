#pragma once

#include "cohort/PatientSummary.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

// Finding and reading the document files of a clinic folder. Every function here may run on any thread
// and shares nothing between calls.
namespace ClinicReading {

// The files and subfolders a listing found, each as an absolute, clean path, in name order.
struct Listing
{
    QStringList files;
    // The folders listed, the folder itself first; without recursion, the folder and its direct
    // subfolders (not listed).
    QStringList folders;
    QStringList problems; // "path: reason" for subfolders that could not be listed
};

// The document files (name ending in "." + extension, in any case) in folder and, when recursive, in
// every subfolder. Hidden files and folders (name starting with '.') are left out, and so are links to
// folders (they could lead in circles or out of the clinic's folder). Stops early when *cancelled
// becomes true.
Listing listDocuments(const QString& folder, const QString& extension, bool recursive,
                      const std::atomic<bool>* cancelled = nullptr);

// Whether a file name is that of a document file with this extension.
bool isDocumentFileName(const QString& fileName, const QString& extension);

// Reads one document file whole and decodes its patient; null, with *problem saying why, for a file that
// cannot be read (missing, unreadable, too large, damaged, not a document, or one that holds no patient).
// Never throws.
std::shared_ptr<PatientRecord> readPatient(const QString& path, QString* problem);

// Reads one document file into its summary; a file that cannot be read (missing, unreadable, too large,
// damaged, not a document) gives a summary whose problem says why. Never throws.
PatientSummary readPatientSummary(const QString& path);

} // namespace ClinicReading
