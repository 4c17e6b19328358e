/*
 * Turns patient summaries into CSV records of twelve cells, with header() naming the columns that
 * row() fills by position. A readable summary leaves the Problem cell empty; an unreadable one
 * fills only File and Problem.
 */
#include "cohort/SummaryTable.h"

#include "model/BRScoring.h"

namespace SummaryTable {

QString header()
{
    return CsvTable::record({QStringLiteral("File"), QStringLiteral("Identifier"),
                             QStringLiteral("Birth Date"), QStringLiteral("Examinations"),
                             QStringLiteral("First Exam"), QStringLiteral("Last Exam"),
                             QStringLiteral("Age at Last Exam (Years)"), QStringLiteral("Age at Last Exam"),
                             QStringLiteral("Last Total Score"), QStringLiteral("Change per Year"),
                             QStringLiteral("Severity Band"), QStringLiteral("Problem")});
}

QString row(const PatientSummary& summary, const QString& file, const QList<SeverityBand>& bands,
            const LocalDays& days)
{
    if (!summary.isReadable()) {
        QStringList cells(12);
        cells[0] = CsvTable::field(file);
        cells[11] = CsvTable::field(summary.problem);
        return CsvTable::record(cells);
    }
    QString years;
    QString age;
    // Without an age both cells stay empty instead of showing 0. An age of 149 whole months gives
    // "12.42" and "12y 5m".
    if (summary.ageInMonthsAtLastExam) {
        years = QString::number(BRScoring::ageInYears(summary.birthDate, summary.lastExamDate), 'f', 2);
        const GregorianCalendar::YearsMonths span =
            BRScoring::ageYearsAndMonths(summary.birthDate, summary.lastExamDate);
        age = BRScoring::ageText(QStringLiteral("%ldy %ldm"), span.years, span.months);
    }
    // Null both when there is no score and when no band holds it; the band cell is then empty.
    const SeverityBand* band =
        summary.lastTotalScore ? SeverityBands::bandFor(bands, *summary.lastTotalScore) : nullptr;
    // The order must match header(): a column added there needs a cell here and a longer list in
    // the unreadable branch, where index 11 is Problem.
    return CsvTable::record({
        CsvTable::field(file),
        CsvTable::textCell(summary.identifier),
        days.isoDay(summary.birthDate),
        QString::number(summary.examinationCount),
        days.isoDay(summary.firstExamDate),
        days.isoDay(summary.lastExamDate),
        years,
        age,
        summary.lastTotalScore ? QString::number(*summary.lastTotalScore) : QString(),
        summary.changePerYear ? QString::number(*summary.changePerYear, 'f', 2) : QString(),
        band ? CsvTable::field(band->label) : QString(),
        QString(),
    });
}

} // namespace SummaryTable
