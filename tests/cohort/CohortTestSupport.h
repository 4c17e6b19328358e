#pragma once

// Patients and document files for the clinic tests, built in code so each case shows its own data.
#include "model/PatientRecord.h"
#include "model/PatientRecordArchive.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <optional>

namespace cohort_test {

// A moment at noon UTC of a calendar day (the tests run in UTC).
inline Date day(int year, int month, int dayOfMonth)
{
    return Date::fromQDateTime(QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), QTimeZone::utc()));
}

struct Exam
{
    std::optional<Date> date;
    int score = 25; // taken as general severity off 25
};

inline PatientRecord patient(const QString& identifier, std::optional<Date> birth, const QList<Exam>& exams)
{
    PatientRecord record;
    record.setReferenceString(identifier);
    record.setBirthDate(birth);
    record.brRecordsArray().clear();
    for (const Exam& exam : exams) {
        record.addBRRecord();
        const BRRecordPtr& r = record.brRecordsArray().last();
        r->setExamDate(exam.date);
        r->setGeneralSeverity(25 - exam.score);
        r->setNote(QStringLiteral("note of %1").arg(identifier));
    }
    return record;
}

// Writes the document the way Pelion saves: a new file renamed over the old one.
inline bool saveDocument(const QString& path, const PatientRecord& record)
{
    QSaveFile file(path);
    const QByteArray data = PatientRecordArchive::archivedDataWithRootObject(record);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace cohort_test
