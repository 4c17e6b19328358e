#pragma once

#include "model/PatientRecord.h"
#include "platform/core/ArchiveError.h"

#include <QByteArray>
#include <memory>

// The document file: one typedstream whose root object is a PatientRecord, byte for byte what the Mac's
// non-keyed archiver writes for it (always class version 2).
namespace PatientRecordArchive {

// The whole file for `root`.
QByteArray archivedDataWithRootObject(const PatientRecord& root);

// The patient decoded from a whole file; nullptr when the stream's root is nil. Throws ArchiveError
// (what is wrong, at which byte offset) on anything malformed, truncated, hostile or of the wrong kind,
// including a root that is not a PatientRecord and data after the root (a document holds exactly one
// object).
std::shared_ptr<PatientRecord> unarchiveObjectWithData(const QByteArray& data);

} // namespace PatientRecordArchive
