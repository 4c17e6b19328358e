#include "document/BRDocument.h"
#include "platform/core/GregorianCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

void BRDocument::updateArrayOrder()
{
    const BRRecordPtr current = currentRecord();
    synchronizeToData();
    QList<BRRecordPtr>& records = m_patientRecord->brRecordsArray();
    // Stable, so examinations with equal dates keep the order they had.
    std::stable_sort(records.begin(), records.end(),
                     [](const BRRecordPtr& a, const BRRecordPtr& b) { return a->compare(*b) < 0; });
    setCurrentRecordFromRecord(current);
    synchronizeFromData();
    setXAxisForData();
}

std::int64_t BRDocument::clickDistance(std::int64_t months, double age)
{
    const double difference = static_cast<double>(months) - 12.0 * age;
    // Cut toward zero to a 32-bit integer; out of that range (or not a number) it saturates, so the
    // magnitude is always defined.
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    std::int32_t truncated;
    if (std::isnan(difference) || difference >= highest)
        truncated = std::numeric_limits<std::int32_t>::max();
    else if (difference <= lowest)
        truncated = std::numeric_limits<std::int32_t>::min();
    else
        truncated = static_cast<std::int32_t>(difference);
    return std::abs(static_cast<std::int64_t>(truncated));
}

void BRDocument::setCurrentRecordFromClick(QPointF graphPoint)
{
    const std::optional<Date>& birthDate = m_patientRecord->birthDate();
    if (!birthDate)
        return;
    const QList<BRRecordPtr>& records = m_patientRecord->brRecordsArray();
    // An examination without exam date has no age to compare and is never chosen.
    std::int64_t best = -1;
    std::int64_t firstDated = -1;
    std::int64_t bestDistance = 999999;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const std::optional<Date>& examDate = records.at(i)->examDate();
        if (!examDate)
            continue;
        if (firstDated < 0)
            firstDated = i;
        const std::int64_t months = GregorianCalendar::wholeMonthsBetween(*birthDate, *examDate);
        const std::int64_t distance = clickDistance(months, graphPoint.x());
        // Strictly smaller: on equal distances the earlier examination stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (best < 0)
        best = firstDated;
    if (best < 0)
        return;
    synchronizeToData();
    setCurrentExam(best);
    synchronizeFromData();
}
