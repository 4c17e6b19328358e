#include "document/BRDocument.h"
#include "model/BRScoring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

void BRDocument::updateArrayOrder()
{
    const BRRecordPtr current = currentRecord();
    synchronizeToData();
    // One undo step, stable: examinations with equal dates keep the order they had.
    pushSortByDate();
    setCurrentRecordFromRecord(current);
    synchronizeFromData();
    setXAxisForData();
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
        const std::int64_t months = BRScoring::ageInMonths(birthDate, examDate);
        const std::int64_t distance = BRScoring::clickDistance(months, graphPoint.x());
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
    // Leaving an examination whose typed date was rejected is asked about first.
    if (best != currentExam() && !commitEditing(EditingPurpose::ChangeExamination))
        return;
    synchronizeToData();
    setCurrentExam(best);
    synchronizeFromData();
}
