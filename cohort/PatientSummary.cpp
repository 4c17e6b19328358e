#include "cohort/PatientSummary.h"

#include "model/BRScoring.h"

#include <algorithm>

using BRScoring::totalScore;

PatientSummary summarizePatient(const PatientRecord& patient)
{
    PatientSummary summary;
    summary.identifier = patient.referenceString();
    summary.birthDate = patient.birthDate();
    const QList<BRRecordPtr>& records = patient.brRecordsArray();
    summary.examinationCount = records.size();

    // Each date is turned into its local day once for the whole document, TZ read once for all.
    const std::vector<BRScoring::Age> ages = BRScoring::agesOf(patient.birthDate(), records).ages;
    const BRRecord* last = nullptr;
    std::int64_t lastMonths = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const BRRecordPtr& record = records.at(i);
        const BRScoring::Age& age = ages[static_cast<std::size_t>(i)];
        const std::int64_t months = age.months;
        if (const std::optional<Date>& date = record->examDate()) {
            if (!summary.firstExamDate || *date < *summary.firstExamDate)
                summary.firstExamDate = *date;
            if (!summary.lastExamDate || !(*date < *summary.lastExamDate)) {
                summary.lastExamDate = *date;
                last = record.get();
                lastMonths = months;
            }
        }
        // Plotted as the document's score graph plots it: an exam on the birth day is a point at age 0;
        // one without a date, or dated before the birth, has no age.
        if (age.hasAge)
            summary.series.append({static_cast<double>(months) / 12.0, totalScore(*record)});
    }
    if (!last && !records.isEmpty())
        last = records.last().get();
    if (last) {
        summary.lastTotalScore = totalScore(*last);
        if (patient.birthDate() && last->examDate())
            summary.ageInMonthsAtLastExam = lastMonths;
    }
    std::stable_sort(summary.series.begin(), summary.series.end(),
                     [](const ScorePoint& a, const ScorePoint& b) { return a.age < b.age; });
    summary.changePerYear = leastSquaresSlope(summary.series);
    return summary;
}

std::optional<double> leastSquaresSlope(const QList<ScorePoint>& points)
{
    const qsizetype n = points.size();
    if (n < 2)
        return std::nullopt;
    // Centred sums: exact enough for ages in years and scores in points, and no cancellation.
    double meanX = 0.0;
    double meanY = 0.0;
    for (const ScorePoint& p : points) {
        meanX += p.age;
        meanY += static_cast<double>(p.score);
    }
    meanX /= static_cast<double>(n);
    meanY /= static_cast<double>(n);
    double sxx = 0.0;
    double sxy = 0.0;
    for (const ScorePoint& p : points) {
        const double dx = p.age - meanX;
        sxx += dx * dx;
        sxy += dx * (static_cast<double>(p.score) - meanY);
    }
    if (!(sxx > 0.0))
        return std::nullopt;
    return sxy / sxx;
}
