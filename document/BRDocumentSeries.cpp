#include "document/BRDocument.h"
#include "model/BRScoring.h"
#include "platform/core/DateFormatter.h"

#include <QCoreApplication>
#include <bit>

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
    // Most steps change the current examination: no search through the list for it.
    const qsizetype index = rowOfRecord(record);
    if (index >= 0 && index != currentExam())
        setCurrentExam(index);
}

QString BRDocument::examDateTextForIndex(std::int64_t i) const
{
    const std::optional<Date>& examDate = recordAt(i)->examDate();
    if (!examDate)
        return QString();
    if (!m_examDateFormatter)
        m_examDateFormatter = createDateFormatter();
    return m_examDateFormatter ? m_examDateFormatter->stringFromDate(*examDate) : QString();
}

QString BRDocument::ageTextForIndex(std::int64_t i) const
{
    // No age without both dates: empty, never an age of nought.
    if (!m_patientRecord->birthDate() || !recordAt(i)->examDate())
        return QString();
    // Split as BRScoring::ageYearsAndMonths splits, from the document's count.
    const std::int64_t months = ageInMonthsForIndex(i);
    return BRScoring::ageText(QCoreApplication::translate("BRDocument", "%ldy %ldm"), months / 12,
                              months % 12);
}

namespace {

// The same stored value, bit for bit: a date that is not a number equals itself, so it is not worked out
// again at every read.
bool sameDate(const std::optional<Date>& a, const std::optional<Date>& b)
{
    if (!a || !b)
        return !a && !b;
    return std::bit_cast<quint64>(a->timeIntervalSinceReferenceDate()) ==
           std::bit_cast<quint64>(b->timeIntervalSinceReferenceDate());
}

} // namespace

BRDocument::AgeTable BRDocument::ageTableOf(const PatientRecord& patient)
{
    const QList<BRRecordPtr>& records = patient.brRecordsArray();
    AgeTable table;
    table.known = true;
    table.birthDate = patient.birthDate();
    table.examDates.reserve(static_cast<std::size_t>(records.size()));
    for (const BRRecordPtr& record : records)
        table.examDates.push_back(record->examDate());
    table.ages = BRScoring::agesOf(table.birthDate, records);
    return table;
}

const BRScoring::Age& BRDocument::ageEntry(std::int64_t i) const
{
    const BRRecordPtr& record = recordAt(i);
    const auto index = static_cast<std::size_t>(i);
    // One changed date makes the whole table again: an insertion or a sort moves every later examination
    // anyway, and the days already found are kept by moment (BRScoring), so only the new date converts.
    const bool holds = m_ages.known && m_ages.examDates.size() == static_cast<std::size_t>(lastExam() + 1) &&
                       sameDate(m_ages.examDates[index], record->examDate()) &&
                       sameDate(m_ages.birthDate, m_patientRecord->birthDate()) &&
                       m_ages.ages.zone.isCurrent();
    if (!holds)
        m_ages = ageTableOf(*m_patientRecord);
    return m_ages.ages.ages[index];
}

qsizetype BRDocument::rowOfRecord(const BRRecordPtr& record) const
{
    if (!m_patientRecord)
        return -1;
    const QList<BRRecordPtr>& records = m_patientRecord->brRecordsArray();
    // Almost always the current examination; otherwise looked for.
    const auto current = static_cast<qsizetype>(currentExam());
    if (current >= 0 && current < records.size() && records.at(current) == record)
        return current;
    return records.indexOf(record);
}

double BRDocument::ageForIndex(std::int64_t i) const
{
    // As BRScoring::ageInYears divides.
    return static_cast<double>(ageEntry(i).months) / 12.0;
}

std::int64_t BRDocument::ageInMonthsForIndex(std::int64_t i) const
{
    return ageEntry(i).months;
}

std::int64_t BRDocument::scoreForIndex(std::int64_t i) const
{
    return BRScoring::totalScore(*recordAt(i));
}

bool BRDocument::hasAgeForIndex(std::int64_t i) const
{
    return ageEntry(i).hasAge;
}

std::optional<double> BRDocument::plottedAgeForIndex(std::int64_t i) const
{
    const BRScoring::Age& age = ageEntry(i);
    if (!age.hasAge)
        return std::nullopt;
    return static_cast<double>(age.months) / 12.0;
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
