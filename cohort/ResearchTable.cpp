/*
 * Builds one CSV text from the header and the rows of each file in list order, turning a failed
 * read or an exception into a problem line and going on with the next file.
 */
#include "cohort/ResearchTable.h"

#include "cohort/ClinicReading.h"
#include "cohort/ExaminationTable.h"

ResearchTable ResearchTable::make(const QStringList& files, const ResearchKey& key, bool keepNotes)
{
    ResearchTable result;
    const ExaminationTable table({&key, keepNotes});
    QString text = table.header();
    for (const QString& file : files) {
        QString problem;
        const std::shared_ptr<PatientRecord> patient = ClinicReading::readPatient(file, &problem);
        if (!patient) {
            result.problems << QStringLiteral("%1: %2").arg(file, problem);
            continue;
        }
        // rows() finishes before anything is appended, so a patient that throws leaves no partial
        // rows and is not counted.
        try {
            text += table.rows(*patient);
        } catch (const std::exception& e) {
            result.problems << QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(e.what()));
            continue;
        }
        ++result.patients;
        result.examinations += static_cast<int>(patient->brRecordsArray().size());
    }
    result.csv = text.toUtf8();
    return result;
}
