/*
 * Sets up a patient and adds or removes examinations by position.
 */
#include "model/PatientRecord.h"

PatientRecord::PatientRecord() : m_referenceString(QString())
{
    addBRRecord();
}

PatientRecord::PatientRecord(Blank) {}

void PatientRecord::addBRRecord()
{
    // Goes at the end whatever the other dates; nothing here sorts.
    m_records.append(std::make_shared<BRRecord>());
}

void PatientRecord::deleteBRRecord(std::int64_t index)
{
    m_records.removeAt(static_cast<qsizetype>(index));
}
