#pragma once

#include "model/BRRecord.h"
#include "platform/core/Date.h"
#include "platform/core/TypedStream.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class Archiver;
class Unarchiver;

// One patient: the identifier, the birth date and the examinations. Owns the list, which owns its
// records through shared pointers: a record taken out of the list lives on for whoever still holds it.
// brRecordsArray() hands out the patient's own list, so a sort through it reorders the patient.
class PatientRecord
{
public:
    // The archive version written into every document file.
    static constexpr int kClassVersion = 2;

    // A new patient: empty identifier, no birth date, one new examination.
    PatientRecord();

    // A patient with an absent identifier and birth date and an empty list: the starting point for
    // decoding, which must not pass through the defaults above.
    struct Blank
    {
    };
    explicit PatientRecord(Blank);

    const std::optional<QString>& referenceString() const { return m_referenceString; }
    void setReferenceString(std::optional<QString> text) { m_referenceString = std::move(text); }

    const std::optional<Date>& birthDate() const { return m_birthDate; }
    void setBirthDate(std::optional<Date> date) { m_birthDate = date; }

    QList<BRRecordPtr>& brRecordsArray() { return m_records; }
    const QList<BRRecordPtr>& brRecordsArray() const { return m_records; }

    // Appends a new examination (defaults of BRRecord()).
    void addBRRecord();
    // Removes the examination at index; those behind it move up. The index must be inside the list.
    void deleteBRRecord(std::int64_t index);

    // The class as the document file records it: "PatientRecord", version 2, a direct NSObject subclass.
    static constexpr ArchiveClass kArchiveClass{"PatientRecord", kClassVersion, &foundation::NSObject};
    // Writes the reference text, the birth date (nil when absent) and the list (an NSMutableArray of
    // BRRecord, each record written once and referenced when it occurs again).
    void encodeWithCoder(Archiver& coder) const;
    // Reads what encodeWithCoder writes, from a stream of any stored version; version 1 has one more
    // "i" value after the list, read and discarded. The list is always a fresh growable list. Throws
    // ArchiveError when a member is of the wrong kind.
    static std::shared_ptr<PatientRecord> initWithCoder(Unarchiver& coder);

private:
    std::optional<QString> m_referenceString;
    std::optional<Date> m_birthDate;
    QList<BRRecordPtr> m_records;
};

using PatientRecordPtr = std::shared_ptr<PatientRecord>;
