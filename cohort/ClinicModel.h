#pragma once

#include "cohort/PatientSummary.h"
#include "cohort/SeverityBands.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <array>

// The clinic table: one row per document file, readable or not, identified by the file's path. Owns the
// summaries. Rows are added, replaced and removed one file at a time, so a change to one document
// touches only its row. Display texts are in the user's language and date style, made once per row (on
// the thread that read the file, when it comes from a clinic folder) and kept with it: a repaint only
// looks them up. SortRole gives values that sort by meaning (dates by moment, numbers by value, bands by
// severity).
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

    // What a row shows, one text per column.
    using RowTexts = std::array<QString, ColumnCount>;
    // A summary with its texts, as rowTexts made them.
    struct Row
    {
        PatientSummary summary;
        RowTexts texts;
    };

    explicit ClinicModel(QObject* parent = nullptr);
    ~ClinicModel() override;

    // The texts of a summary's row, with its file shown relative to rootFolder (empty: the whole path).
    // Safe on any thread. The band is left empty: it follows the bands set on the model.
    static RowTexts rowTexts(const PatientSummary& summary, const QString& rootFolder);

    // Files are shown relative to this folder.
    void setRootFolder(const QString& folder);
    QString rootFolder() const { return m_rootFolder; }
    void setSeverityBands(const QList<SeverityBand>& bands);
    const QList<SeverityBand>& severityBands() const { return m_bands; }

    // Adds each summary as a new row, or replaces the row of its file.
    void setSummaries(const QList<PatientSummary>& summaries);
    // The same with texts made beforehand by rowTexts, with this model's root folder.
    void setRows(const QList<Row>& rows);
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
    QVariant sortValue(int row, int column) const;
    QString bandText(const PatientSummary& summary) const;
    void reindex();

    QString m_rootFolder;
    QList<SeverityBand> m_bands;
    QList<PatientSummary> m_rows;
    // The texts of m_rows, row for row.
    QList<RowTexts> m_texts;
    QHash<QString, int> m_rowOfFile;
};
