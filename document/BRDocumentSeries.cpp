#include "document/BRDocument.h"
#include "model/BRScoring.h"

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
    return BRScoring::ageInYears(m_patientRecord->birthDate(), record->examDate());
}

std::int64_t BRDocument::scoreForIndex(std::int64_t i) const
{
    return BRScoring::totalScore(*recordAt(i));
}

bool BRDocument::hasAgeForIndex(std::int64_t i) const
{
    return BRScoring::hasAge(m_patientRecord->birthDate(), recordAt(i)->examDate());
}

std::int64_t BRDocument::examinationCount() const
{
    return lastExam() + 1;
}

const BRRecord& BRDocument::recordForIndex(std::int64_t i) const
{
    return *recordAt(i);
}

std::int64_t BRDocument::currentExamination() const
{
    return currentExam();
}

bool BRDocument::showsGraphHighlight() const
{
    return shouldShowGraphHilite();
}
