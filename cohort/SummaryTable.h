#pragma once

#include "cohort/CsvTable.h"
#include "cohort/PatientSummary.h"
#include "cohort/SeverityBands.h"

// The clinic table as CSV, one row per document file (RFC 4180, like the examination table): the file,
// the patient's identifier and birth day, the number of examinations, the first and last exam day, the
// age at the last exam in years (whole months / 12) and as the window shows it, the last total score,
// the change per year (points, two decimals), the severity band and, for a file that could not be read,
// the reason (the other cells then empty).
namespace SummaryTable {

QString header();
QString row(const PatientSummary& summary, const QString& file, const QList<SeverityBand>& bands,
            const LocalDays& days);

} // namespace SummaryTable
