#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

// One image object of the viewer's database: the image file and the series and study it belongs to.
// The study's and series' details are read once from the DICOM file when the image is opened and
// answered by key path, the way the viewer's managed objects answer them:
//   "series.study.name"          patient name (text; DICOM name components joined by spaces)
//   "series.study.patientID"     patient identifier (text)
//   "series.study.dateOfBirth"   birth date (Date at local midnight of PatientBirthDate)
//   "series.study.date"          study date and time (Date of StudyDate + StudyTime, local time)
//   "series.study.studyName"     study description (text)
//   "series.study.studyInstanceUID", "series.study.accessionNumber", "series.study.id" (Study ID),
//   "series.bodyPartExamined", "series.laterality", "series.seriesInstanceUID", "series.name" (series
//   description), "series.modality", "completePath" (the file's absolute path)
// A value the file does not hold, and an unknown key path, give an invalid QVariant.
class ViewerImage
{
public:
    // Reads the file with DCMTK; nullptr (and a reason in *error) when DCMTK cannot read it.
    static std::shared_ptr<ViewerImage> imageWithContentsOfFile(const QString& path,
                                                                QString* error = nullptr);
    // An image whose key paths answer the given values (for hosts and tests that have no file).
    static std::shared_ptr<ViewerImage> imageWithValues(const QHash<QString, QVariant>& keyPathValues);

    QVariant valueForKeyPath(const QString& keyPath) const;
    QString completePath() const;

private:
    explicit ViewerImage(QHash<QString, QVariant> values);

    QHash<QString, QVariant> m_values;
};
