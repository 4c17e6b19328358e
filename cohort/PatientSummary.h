#pragma once

#include "model/PatientRecord.h"
#include "platform/core/Date.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// One examination as the cohort graph plots it: age in years and total score.
struct ScorePoint
{
    double age = 0.0;
    std::int64_t score = 0;
    bool operator==(const ScorePoint&) const = default;
};

// What the clinic table shows of one document file: the patient's dates, the number of examinations,
// the last examination's age and total score, the change per year and the plotted series; or, for a file
// that could not be read, why. Computed once when the file is read; nothing here is written back.
struct PatientSummary
{
    QString filePath;
    // Why the file could not be read; empty for a readable document (the other fields are then valid).
    QString problem;
    // The file as it was when read, to tell later whether it was replaced or rewritten.
    QDateTime lastModified;
    qint64 fileSize = -1;

    std::optional<QString> identifier;
    std::optional<Date> birthDate;
    qsizetype examinationCount = 0;
    std::optional<Date> firstExamDate;
    std::optional<Date> lastExamDate;
    // Whole months from birth to the last examination; absent without both dates.
    std::optional<std::int64_t> ageInMonthsAtLastExam;
    std::optional<std::int64_t> lastTotalScore;
    // Least-squares slope of the total score over age, in points per year; absent with fewer than two
    // examinations that have an age, or when all of them have the same age.
    std::optional<double> changePerYear;
    // The examinations the document's score graph plots (those with an age, BRScoring::hasAge, the
    // birth day's included), ordered by age.
    QList<ScorePoint> series;

    bool isReadable() const { return problem.isEmpty(); }
};

// The patient's part of the summary (everything but the file's fields). The "last" examination is the
// one with the latest exam date (the later in the list among equal dates); when no examination is dated,
// the last in the list, which then has a score but no age.
PatientSummary summarizePatient(const PatientRecord& patient);

// Least-squares slope of y over x; absent for fewer than two points or when every x is the same.
std::optional<double> leastSquaresSlope(const QList<ScorePoint>& points);
