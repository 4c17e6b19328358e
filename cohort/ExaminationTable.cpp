/*
 * Builds the research table as CSV text: header gives the heading record and rows gives one record
 * per examination of a patient, to be joined after it. The key in the options steers both, so the
 * two must agree on the columns. The calendar in m_days is reused by every call, so one table must
 * not be used by two threads at once.
 */
#include "cohort/ExaminationTable.h"

#include "cohort/ResearchKey.h"
#include "model/BRScoring.h"

ExaminationTable::ExaminationTable() = default;

ExaminationTable::ExaminationTable(const Options& options) : m_options(options) {}

// The names must stay in the order of the cells that rows builds.
QString ExaminationTable::header() const
{
    QStringList names = {m_options.key ? QStringLiteral("Pseudonym") : QStringLiteral("Identifier"),
                         QStringLiteral("Birth Date"),
                         QStringLiteral("Exam Date"),
                         QStringLiteral("Age (Years)"),
                         QStringLiteral("Age"),
                         QStringLiteral("Air Trapping"),
                         QStringLiteral("Linear Markings"),
                         QStringLiteral("Nodular Cystic"),
                         QStringLiteral("Large Lesions"),
                         QStringLiteral("General Severity"),
                         QStringLiteral("Total Score")};
    // Without a key the note column is present whatever keepNotes says; rows tests the same
    // condition.
    if (!m_options.key || m_options.keepNotes)
        names << QStringLiteral("Note");
    return CsvTable::record(names);
}

// A patient without examinations gives an empty string.
QString ExaminationTable::rows(const PatientRecord& patient) const
{
    const ResearchKey* key = m_options.key;
    const bool withNotes = !key || m_options.keepNotes;
    const QString identifier = key ? CsvTable::field(key->pseudonym(patient.referenceString()))
                                   : CsvTable::textCell(patient.referenceString());
    // One shift serves the whole patient: with -10, a birth on 2010-03-15 is written as 2010-03-05
    // and an exam on 2015-03-20 as 2015-03-10.
    const int shift = key ? key->dayShift(patient.referenceString()) : 0;
    const QString birthDay = m_days.isoDay(patient.birthDate(), shift);
    QString table;
    for (const BRRecordPtr& record : patient.brRecordsArray()) {
        // Without both dates there is no age: empty cells, never an age of nought.
        const bool aged = patient.birthDate() && record->examDate();
        const GregorianCalendar::YearsMonths span =
            BRScoring::ageYearsAndMonths(patient.birthDate(), record->examDate());
        // Only the written days are shifted; both age cells use the real dates. A span of 64
        // months gives 5.33 and "5y 4m". QString::number ignores the user's locale, so the decimal
        // sign is a point and never a comma that would split the cell.
        QStringList row = {
            identifier,
            birthDay,
            m_days.isoDay(record->examDate(), shift),
            aged ? QString::number(BRScoring::ageInYears(patient.birthDate(), record->examDate()), 'f', 2)
                 : QString(),
            // The untranslated form of the window's age text.
            aged ? BRScoring::ageText(QStringLiteral("%ldy %ldm"), span.years, span.months) : QString(),
            QString::number(record->airTrapping()),
            QString::number(record->linearMarkings()),
            QString::number(record->nodularCystic()),
            QString::number(record->largeLesions()),
            QString::number(record->generalSeverity()),
            QString::number(BRScoring::totalScore(*record)),
        };
        if (withNotes)
            row << CsvTable::textCell(record->note());
        table += CsvTable::record(row);
    }
    return table;
}
