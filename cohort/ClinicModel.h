#pragma once

#include "cohort/PatientSummary.h"
#include "cohort/SeverityBands.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <memory>

class DateFormatter;

// The clinic table: one row per document file, readable or not, identified by the file's path. Owns the
// summaries. Rows are added, replaced and removed one file at a time, so a change to one document
// touches only its row. Display texts are in the user's language and date style; SortRole gives values
// that sort by meaning (dates by moment, numbers by value, bands by severity).
class ClinicModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        FileColumn,
        IdentifierColumn,
        BirthDateColumn,
        ExaminationsColumn,
        FirstExamColumn,
        LastExamColumn,
        AgeAtLastExamColumn,
        LastTotalScoreColumn,
        ChangePerYearColumn,
        SeverityBandColumn,
        ProblemColumn,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole + 1;
    // The file's absolute path, in every column.
    static constexpr int FilePathRole = Qt::UserRole + 2;

    explicit ClinicModel(QObject* parent = nullptr);
    ~ClinicModel() override;

    // Files are shown relative to this folder.
    void setRootFolder(const QString& folder);
    QString rootFolder() const { return m_rootFolder; }
    void setSeverityBands(const QList<SeverityBand>& bands);
    const QList<SeverityBand>& severityBands() const { return m_bands; }

    // Adds each summary as a new row, or replaces the row of its file.
    void setSummaries(const QList<PatientSummary>& summaries);
    // Removes the rows of these files.
    void removeFiles(const QStringList& paths);
    void clear();

    const QList<PatientSummary>& summaries() const { return m_rows; }
    const PatientSummary* summaryForFile(const QString& path) const;
    int rowForFile(const QString& path) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column's heading as the CSV table writes it (English, whatever the user's language).
    static QString csvHeading(int column);
    // The band of a score, empty when no band holds it.
    static QString bandLabel(const QList<SeverityBand>& bands, const std::optional<std::int64_t>& score);

private:
    QVariant displayText(const PatientSummary& summary, int column) const;
    QVariant sortValue(const PatientSummary& summary, int column) const;
    void reindex();

    QString m_rootFolder;
    QList<SeverityBand> m_bands;
    QList<PatientSummary> m_rows;
    QHash<QString, int> m_rowOfFile;
    std::unique_ptr<DateFormatter> m_dates;
};
