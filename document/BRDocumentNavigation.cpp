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
    // The distances are those of the dates as stored, not of a date still being typed.
    const std::int64_t best = examinationForAge(graphPoint.x());
    if (best < 0)
        return;
    // Leaving an examination whose typed date was rejected is asked about first.
    if (best != currentExam() && !commitEditing(EditingPurpose::ChangeExamination))
        return;
    synchronizeToData();
    setCurrentExam(best);
    synchronizeFromData();
}

std::int64_t BRDocument::examinationForAge(double age) const
{
    // The pointer's readout asks at every move: the ages come from the document's own table of them.
    return BRScoring::examinationForClick(m_patientRecord->birthDate(), m_patientRecord->brRecordsArray(),
                                          age, [this](qsizetype i) { return ageInMonthsForIndex(i); });
}
