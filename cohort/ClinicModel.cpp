/*
 * Keeps the clinic table as two parallel lists, summaries and ready-made texts, plus a hash from
 * file path to row number. Rows enter through setRows, which replaces known files in place and
 * appends the rest; setSummaries makes the texts first and then goes the same way. Painting reads
 * the stored texts, while sorting works from the summary's own values. A new root folder or set of
 * bands rewrites only the column that depends on it. Each change has to keep both lists and the
 * hash in step.
 */
#include "cohort/ClinicModel.h"

#include "model/BRScoring.h"
#include "platform/core/DateFormatter.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString localized(const char* text)
{
    return QCoreApplication::translate("ClinicWindow", text);
}

// Indexed by Column, so the order must follow the enum. A column added there without a heading
// here would leave a null pointer at the end.
const char* const kHeadings[ClinicModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("ClinicWindow", "File"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Identifier"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Birth Date"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Examinations"),
    QT_TRANSLATE_NOOP("ClinicWindow", "First Exam"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Last Exam"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Age at Last Exam"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Last Total Score"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Change per Year"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Severity Band"),
    QT_TRANSLATE_NOOP("ClinicWindow", "Problem"),
};

// A number, so dates compare by moment; an absent date gives an invalid QVariant.
QVariant dateValue(const std::optional<Date>& date)
{
    return date ? QVariant(date->timeIntervalSinceReferenceDate()) : QVariant();
}

// With root /clinic, the file /clinic/a/b.x shows as a/b.x; a file outside the root gets a path
// with leading "..".
QString fileText(const PatientSummary& summary, const QString& rootFolder)
{
    return rootFolder.isEmpty() ? summary.filePath : QDir(rootFolder).relativeFilePath(summary.filePath);
}

} // namespace

// Starting with the default bands lets rows added before any setSeverityBands call get their band
// text.
ClinicModel::ClinicModel(QObject* parent)
    : QAbstractTableModel(parent), m_bands(SeverityBands::defaultBands())
{
}

ClinicModel::~ClinicModel() = default;

// Static and without model state, which is what lets a reading thread call it. An unreadable file
// gets only its file and problem texts; the other columns stay empty.
ClinicModel::RowTexts ClinicModel::rowTexts(const PatientSummary& summary, const QString& rootFolder)
{
    RowTexts texts;
    texts[FileColumn] = fileText(summary, rootFolder);
    texts[ProblemColumn] = summary.problem;
    if (!summary.isReadable())
        return texts;
    // A formatter is costly to make and not to be shared between threads: one per thread.
    thread_local const std::unique_ptr<DateFormatter> dates = DateFormatter::createShortStyle();
    auto date = [](const std::optional<Date>& d) {
        return d && dates ? dates->stringFromDate(*d) : QString();
    };
    texts[IdentifierColumn] = summary.identifier.value_or(QString());
    texts[BirthDateColumn] = date(summary.birthDate);
    texts[ExaminationsColumn] = QString::number(summary.examinationCount);
    texts[FirstExamColumn] = date(summary.firstExamDate);
    texts[LastExamColumn] = date(summary.lastExamDate);
    if (summary.ageInMonthsAtLastExam) {
        // The document window's age text, split as BRScoring::ageYearsAndMonths splits the count the
        // summary already holds.
        const std::int64_t months = *summary.ageInMonthsAtLastExam;
        // 64 months give 64 / 12 = 5 and 64 % 12 = 4, so "5y 4m" in the untranslated form.
        texts[AgeAtLastExamColumn] = BRScoring::ageText(
            QCoreApplication::translate("BRDocument", "%ldy %ldm"), months / 12, months % 12);
    }
    if (summary.lastTotalScore)
        texts[LastTotalScoreColumn] = QString::number(*summary.lastTotalScore);
    if (summary.changePerYear) {
        // A signed figure, so a falling score reads as a fall at a glance.
        texts[ChangePerYearColumn] = QLocale().toString(*summary.changePerYear, 'f', 1);
        // QLocale writes a minus but no plus, so the plus is added here: 2.5 reads "+2.5" where
        // the decimal sign is a point, and zero stays unsigned.
        if (*summary.changePerYear > 0.0)
            texts[ChangePerYearColumn].prepend(QLatin1Char('+'));
    }
    return texts;
}

QString ClinicModel::bandText(const PatientSummary& summary) const
{
    return summary.isReadable() ? bandLabel(m_bands, summary.lastTotalScore) : QString();
}

void ClinicModel::setRootFolder(const QString& folder)
{
    m_rootFolder = folder;
    // With no rows there is no valid last index to announce; the folder is already stored for rows
    // added later.
    if (m_rows.isEmpty())
        return;
    for (int row = 0; row < m_rows.size(); ++row)
        m_texts[row][FileColumn] = fileText(m_rows.at(row), m_rootFolder);
    emit dataChanged(index(0, FileColumn), index(rowCount() - 1, FileColumn));
}

void ClinicModel::setSeverityBands(const QList<SeverityBand>& bands)
{
    m_bands = bands;
    if (m_rows.isEmpty())
        return;
    for (int row = 0; row < m_rows.size(); ++row)
        m_texts[row][SeverityBandColumn] = bandText(m_rows.at(row));
    // No roles are named, so views refresh the sort value along with the text; both depend on the
    // bands.
    emit dataChanged(index(0, SeverityBandColumn), index(rowCount() - 1, SeverityBandColumn));
}

void ClinicModel::setSummaries(const QList<PatientSummary>& summaries)
{
    QList<Row> rows;
    rows.reserve(summaries.size());
    for (const PatientSummary& summary : summaries)
        rows.append({summary, rowTexts(summary, m_rootFolder)});
    setRows(rows);
}

// Works in two passes so that all new files arrive in a single insertion. With three rows present
// and a batch of B (already row 1), X, Y, X, row 1 is replaced, the second X takes the first one's
// place, and X and Y are inserted as rows 3 to 4.
void ClinicModel::setRows(const QList<Row>& rows)
{
    QList<Row> added;
    for (const Row& row : rows) {
        const int at = rowForFile(row.summary.filePath);
        if (at >= 0) {
            m_rows[at] = row.summary;
            m_texts[at] = row.texts;
            // rowTexts leaves the band empty, so it is filled in here from the bands now set.
            m_texts[at][SeverityBandColumn] = bandText(row.summary);
            emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
            continue;
        }
        // The same file twice in one batch: the later wins.
        const auto earlier = std::find_if(added.begin(), added.end(), [&](const Row& r) {
            return r.summary.filePath == row.summary.filePath;
        });
        if (earlier != added.end())
            *earlier = row;
        else
            added << row;
    }
    if (added.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // Must come before the lists grow, since views still expect the old row count. The last row is
    // inclusive, hence the - 1.
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    m_rows.reserve(m_rows.size() + added.size());
    m_texts.reserve(m_texts.size() + added.size());
    for (Row& row : added) {
        // The size before appending is this row's number. The path and the band must be taken
        // before the summary is moved from, just below.
        m_rowOfFile.insert(row.summary.filePath, static_cast<int>(m_rows.size()));
        row.texts[SeverityBandColumn] = bandText(row.summary);
        m_texts << std::move(row.texts);
        m_rows << std::move(row.summary);
    }
    endInsertRows();
}

void ClinicModel::removeFiles(const QStringList& paths)
{
    QList<int> rows;
    for (const QString& path : paths) {
        const int row = rowForFile(path);
        if (row >= 0)
            rows << row;
    }
    // Highest row first, so a removal never shifts a row still to be removed: taking out 2 before
    // 5 would turn 5 into 4. Sorting also puts duplicates side by side for unique; a path given
    // twice would otherwise remove a second, unrelated row.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : std::as_const(rows)) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        m_texts.removeAt(row);
        endRemoveRows();
    }
    // Removals shift the rows below them, so the stored numbers are rebuilt, once for the whole
    // batch.
    if (!rows.isEmpty())
        reindex();
}

// The root folder and the bands stay set for the next rows.
void ClinicModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_texts.clear();
    m_rowOfFile.clear();
    endResetModel();
}

void ClinicModel::reindex()
{
    m_rowOfFile.clear();
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowOfFile.insert(m_rows.at(row).filePath, row);
}

// The pointer leads into m_rows, so it must not be kept across a change to the model.
const PatientSummary* ClinicModel::summaryForFile(const QString& path) const
{
    const int row = rowForFile(path);
    return row >= 0 ? &m_rows.at(row) : nullptr;
}

// Gives -1 for an unknown file. Paths are compared as plain strings, so callers must use the same
// spelling as the summary's filePath.
int ClinicModel::rowForFile(const QString& path) const
{
    return m_rowOfFile.value(path, -1);
}

// A table's cells have no children, so a valid parent has no rows.
int ClinicModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ClinicModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClinicModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return m_texts.at(index.row())[column];
    case SortRole:
        return sortValue(index.row(), column);
    case FilePathRole:
        return m_rows.at(index.row()).filePath;
    case Qt::ToolTipRole:
        // The File column may show a relative path, so its tooltip gives the whole one.
        return column == FileColumn ? m_rows.at(index.row()).filePath : m_texts.at(index.row())[column];
    case Qt::TextAlignmentRole: {
        const bool number =
            column == ExaminationsColumn || column == LastTotalScoreColumn || column == ChangePerYearColumn;
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

// Missing values come back as an invalid QVariant rather than 0, so they stay distinct from a real
// zero. File and problem are answered first because unreadable rows have them too.
QVariant ClinicModel::sortValue(int row, int column) const
{
    const PatientSummary& summary = m_rows.at(row);
    switch (column) {
    case FileColumn:
        return m_texts.at(row)[FileColumn];
    case ProblemColumn:
        return summary.problem;
    default:
        break;
    }
    if (!summary.isReadable())
        return {};
    switch (column) {
    case IdentifierColumn:
        return summary.identifier.value_or(QString());
    case BirthDateColumn:
        return dateValue(summary.birthDate);
    case ExaminationsColumn:
        return static_cast<qlonglong>(summary.examinationCount);
    case FirstExamColumn:
        return dateValue(summary.firstExamDate);
    case LastExamColumn:
        return dateValue(summary.lastExamDate);
    // In months, because the text would sort wrongly: "10y 0m" comes before "9y 0m" as text, but
    // 120 is above 108.
    case AgeAtLastExamColumn:
        return summary.ageInMonthsAtLastExam
                   ? QVariant(static_cast<qlonglong>(*summary.ageInMonthsAtLastExam))
                   : QVariant();
    case LastTotalScoreColumn:
        return summary.lastTotalScore ? QVariant(static_cast<qlonglong>(*summary.lastTotalScore))
                                      : QVariant();
    case ChangePerYearColumn:
        return summary.changePerYear ? QVariant(*summary.changePerYear) : QVariant();
    case SeverityBandColumn: {
        // By severity rather than by name: the band's place in the table.
        const SeverityBand* band =
            summary.lastTotalScore ? SeverityBands::bandFor(m_bands, *summary.lastTotalScore) : nullptr;
        // The subtraction needs bandFor to return a pointer into m_bands itself, not into a copy.
        // The third band gives 2.
        return band ? QVariant(static_cast<qlonglong>(band - m_bands.constData())) : QVariant();
    }
    default:
        return {};
    }
}

// The range check comes before kHeadings is indexed; other requests, such as row headers, go to
// the base class.
QVariant ClinicModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return localized(kHeadings[section]);
}

QString ClinicModel::csvHeading(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kHeadings[column]) : QString();
}

// An absent score and a score outside the bands both give an empty text.
QString ClinicModel::bandLabel(const QList<SeverityBand>& bands, const std::optional<std::int64_t>& score)
{
    const SeverityBand* band = score ? SeverityBands::bandFor(bands, *score) : nullptr;
    return band ? band->label : QString();
}
