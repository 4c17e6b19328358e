/*
 * Builds new or blank examinations and orders them by date.
 */
#include "model/BRRecord.h"

BRRecord::BRRecord() : itsNote(QString()), m_examDate(Date::now()) {}

BRRecord::BRRecord(Blank) {}

int BRRecord::compare(const BRRecord& other) const
{
    // Absent against present gives 0 - 1 = -1; both absent give 0.
    if (!m_examDate || !other.m_examDate)
        return m_examDate.has_value() - other.m_examDate.has_value();
    return m_examDate->compare(*other.m_examDate);
}
