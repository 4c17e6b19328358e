#pragma once

#include "model/PatientRecord.h"
#include "tools/pelion-doc/JsonWriter.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The JSON form of a patient, keys in this order, dates as ISO 8601 UTC, absent values as null:
//   {"referenceString": ..., "birthDate": ..., "examinations": [{"note": ..., "examDate": ...,
//    "airTrapping": n, "linearMarkings": n, "nodularCystic": n, "largeLesions": n, "generalSeverity": n}]}
// A document whose root is nil is the JSON value null.
namespace pelion_doc {

// Throws FileError (naming `file`) for a date that has no ISO text.
void writePatientJson(JsonWriter& out, const PatientRecord* patient, const QString& file);

// The patient that `json` describes; nullptr for null. Unknown or missing keys, wrong types, dates that
// are not ISO 8601 UTC and categories outside the signed 32-bit range throw FileError naming `file`.
std::shared_ptr<PatientRecord> patientFromJson(const QByteArray& json, const QString& file);

} // namespace pelion_doc
