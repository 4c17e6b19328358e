#pragma once

#include "cohort/CsvTable.h"
#include "model/PatientRecord.h"

#include <QString>

class ResearchKey;

// The examinations of documents as one CSV table for research, one row per examination: identifier,
// birth and exam day, age in years (whole months / 12) and as the window shows it, the five categories,
// the total score and the note. Ages and scores come from the same arithmetic as the document window.
//
// De-identified (with a key): the identifier becomes its pseudonym, every date of a patient moves by
// that patient's whole-day shift (so the days between any two of them stay exact), the ages are those
// of the real dates (so they are exact too), and the note column is left out unless notes are kept.
class ExaminationTable
{
public:
    struct Options
    {
        // De-identify under this key (not owned; must outlive the table); nullptr for the plain table.
        const ResearchKey* key = nullptr;
        // Only with a key: keep the free-text notes, which may name people.
        bool keepNotes = false;
    };

    ExaminationTable();
    explicit ExaminationTable(const Options& options);

    QString header() const;
    QString rows(const PatientRecord& patient) const;

private:
    Options m_options;
    LocalDays m_days;
};
