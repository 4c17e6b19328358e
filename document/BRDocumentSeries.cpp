#include "document/BRDocument.h"
#include "platform/core/GregorianCalendar.h"

const std::shared_ptr<PatientRecord>& BRDocument::patientRecord() const
{
    return m_patientRecord;
}

std::int64_t BRDocument::lastExam() const
{
    if (!m_patientRecord)
        return -1;
    return static_cast<std::int64_t>(m_patientRecord->brRecordsArray().size()) - 1;
}

void BRDocument::addExamination()
{
    m_patientRecord->addBRRecord();
    setCurrentExam(lastExam());
}

void BRDocument::deleteCurrentExamination()
{
    // Checked here although the caller passes a valid index: removing outside the list is undefined.
    recordAt(currentExam());
    m_patientRecord->deleteBRRecord(currentExam());
    // The window always shows an examination: the only one deleted, a fresh one takes its place.
    if (m_patientRecord->brRecordsArray().isEmpty())
        m_patientRecord->addBRRecord();
}

void BRDocument::setCurrentRecordFromRecord(const std::shared_ptr<BRRecord>& record)
{
    const qsizetype index = m_patientRecord->brRecordsArray().indexOf(record);
    if (index >= 0)
        setCurrentExam(index);
}

double BRDocument::ageForIndex(std::int64_t i) const
{
    const BRRecordPtr& record = recordAt(i);
    return ageInYears(m_patientRecord->birthDate(), record->examDate());
}

std::int64_t BRDocument::scoreForIndex(std::int64_t i) const
{
    return totalScore(*recordAt(i));
}

namespace {

// Whole months from birth to exam date, 0 when either is absent. The graphs ask for every examination in
// every drawing pass: the cheap exact month count, worked out afresh each time so that they always show
// the stored dates.
std::int64_t ageInMonths(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    if (!examDate || !birthDate)
        return 0;
    return GregorianCalendar::wholeMonthsBetween(*birthDate, *examDate);
}

} // namespace

double BRDocument::ageInYears(const std::optional<Date>& birthDate, const std::optional<Date>& examDate)
{
    return static_cast<double>(ageInMonths(birthDate, examDate)) / 12.0;
}

GregorianCalendar::YearsMonths BRDocument::ageYearsAndMonths(const std::optional<Date>& birthDate,
                                                             const std::optional<Date>& examDate)
{
    // The same split as GregorianCalendar::yearsAndMonthsBetween, from the same count the graphs use,
    // without an ICU calendar made for every refresh of the age field.
    const std::int64_t months = ageInMonths(birthDate, examDate);
    return {months / 12, months % 12};
}

std::int64_t BRDocument::totalScore(const BRRecord& record)
{
    // Unsigned arithmetic wraps like the platform's word-sized integers do, without undefined overflow.
    std::uint64_t score = 25;
    score -= static_cast<std::uint64_t>(record.airTrapping());
    score -= static_cast<std::uint64_t>(record.linearMarkings());
    score -= static_cast<std::uint64_t>(record.nodularCystic());
    score -= static_cast<std::uint64_t>(record.largeLesions());
    score -= static_cast<std::uint64_t>(record.generalSeverity());
    return static_cast<std::int64_t>(score);
}
