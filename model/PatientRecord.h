#pragma once

#include "model/BRRecord.h"
#include "platform/core/Date.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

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

private:
    std::optional<QString> m_referenceString;
    std::optional<Date> m_birthDate;
    QList<BRRecordPtr> m_records;
};

using PatientRecordPtr = std::shared_ptr<PatientRecord>;
