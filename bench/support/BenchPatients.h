#pragma once

// Patients of any size for the benchmarks: n examinations spread over 20 years after a birth in 2000,
// scores and notes from a fixed pseudo-random sequence, so every run draws the same picture.
#include "model/BRRecord.h"
#include "model/PatientRecord.h"
#include "model/PatientRecordArchive.h"
#include "platform/core/Date.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace bench_patients {

inline Date localMidnight(const QDate& day)
{
    return Date::fromQDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

inline void fill(PatientRecord& patient, int n, const QString& identifier = QStringLiteral("AB123"))
{
    const QDate birth(2000, 1, 15);
    patient.setReferenceString(identifier);
    patient.setBirthDate(localMidnight(birth));
    QList<BRRecordPtr>& records = patient.brRecordsArray();
    records.clear();
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int64_t>((seed >> 16) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < n; ++i) {
        auto record = std::make_shared<BRRecord>();
        const int months = 1 + static_cast<int>(static_cast<std::int64_t>(i) * 239 / std::max(1, n - 1));
        record->setExamDate(localMidnight(birth.addMonths(months).addDays(static_cast<int>(next(28)))));
        record->setAirTrapping(next(5));
        record->setLinearMarkings(next(5));
        record->setNodularCystic(next(5));
        record->setLargeLesions(next(6));
        record->setGeneralSeverity(next(6));
        record->setNote(QStringLiteral("Examination %1").arg(i));
        records.append(record);
    }
}

// Writes the patient's document file; false when it could not be written.
inline bool writePatientFile(const QString& path, int n, const QString& identifier = QStringLiteral("AB123"))
{
    PatientRecord patient;
    fill(patient, n, identifier);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(PatientRecordArchive::archivedDataWithRootObject(patient)) >= 0 && file.flush();
}

} // namespace bench_patients
