#include "cohort/ClinicModel.h"

#include "model/BRScoring.h"
#include "platform/core/DateFormatter.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>

namespace {

QString localized(const char* text)
{
    return QCoreApplication::translate("ClinicWindow", text);
}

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

QVariant dateValue(const std::optional<Date>& date)
{
    return date ? QVariant(date->timeIntervalSinceReferenceDate()) : QVariant();
}

} // namespace

ClinicModel::ClinicModel(QObject* parent)
    : QAbstractTableModel(parent), m_bands(SeverityBands::defaultBands()),
      m_dates(DateFormatter::createShortStyle())
{
}

ClinicModel::~ClinicModel() = default;

void ClinicModel::setRootFolder(const QString& folder)
{
    m_rootFolder = folder;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, FileColumn), index(rowCount() - 1, FileColumn));
}

void ClinicModel::setSeverityBands(const QList<SeverityBand>& bands)
{
    m_bands = bands;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, SeverityBandColumn), index(rowCount() - 1, SeverityBandColumn));
}

void ClinicModel::setSummaries(const QList<PatientSummary>& summaries)
{
    QList<PatientSummary> added;
    for (const PatientSummary& summary : summaries) {
        const int row = rowForFile(summary.filePath);
        if (row >= 0) {
            m_rows[row] = summary;
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
            continue;
        }
        // The same file twice in one batch: the later wins.
        const auto earlier = std::find_if(added.begin(), added.end(), [&](const PatientSummary& s) {
            return s.filePath == summary.filePath;
        });
        if (earlier != added.end())
            *earlier = summary;
        else
            added << summary;
    }
    if (added.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (const PatientSummary& summary : std::as_const(added)) {
        m_rowOfFile.insert(summary.filePath, static_cast<int>(m_rows.size()));
        m_rows << summary;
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
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : std::as_const(rows)) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    if (!rows.isEmpty())
        reindex();
}

void ClinicModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOfFile.clear();
    endResetModel();
}

void ClinicModel::reindex()
{
    m_rowOfFile.clear();
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowOfFile.insert(m_rows.at(row).filePath, row);
}

const PatientSummary* ClinicModel::summaryForFile(const QString& path) const
{
    const int row = rowForFile(path);
    return row >= 0 ? &m_rows.at(row) : nullptr;
}

int ClinicModel::rowForFile(const QString& path) const
{
    return m_rowOfFile.value(path, -1);
}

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
    const PatientSummary& summary = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(summary, index.column());
    case SortRole:
        return sortValue(summary, index.column());
    case FilePathRole:
        return summary.filePath;
    case Qt::ToolTipRole:
        return index.column() == FileColumn ? summary.filePath : displayText(summary, index.column());
    case Qt::TextAlignmentRole: {
        const int column = index.column();
        const bool number =
            column == ExaminationsColumn || column == LastTotalScoreColumn || column == ChangePerYearColumn;
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant ClinicModel::displayText(const PatientSummary& summary, int column) const
{
    auto date = [this](const std::optional<Date>& d) {
        return d && m_dates ? m_dates->stringFromDate(*d) : QString();
    };
    if (column == FileColumn) {
        return m_rootFolder.isEmpty() ? summary.filePath
                                      : QDir(m_rootFolder).relativeFilePath(summary.filePath);
    }
    if (column == ProblemColumn)
        return summary.problem;
    if (!summary.isReadable())
        return QString();
    switch (column) {
    case IdentifierColumn:
        return summary.identifier.value_or(QString());
    case BirthDateColumn:
        return date(summary.birthDate);
    case ExaminationsColumn:
        return QString::number(summary.examinationCount);
    case FirstExamColumn:
        return date(summary.firstExamDate);
    case LastExamColumn:
        return date(summary.lastExamDate);
    case AgeAtLastExamColumn: {
        if (!summary.ageInMonthsAtLastExam)
            return QString();
        // The document window's age text.
        const GregorianCalendar::YearsMonths span =
            BRScoring::ageYearsAndMonths(summary.birthDate, summary.lastExamDate);
        return BRScoring::ageText(QCoreApplication::translate("BRDocument", "%ldy %ldm"), span.years,
                                  span.months);
    }
    case LastTotalScoreColumn:
        return summary.lastTotalScore ? QString::number(*summary.lastTotalScore) : QString();
    case ChangePerYearColumn:
        // A signed figure, so a falling score reads as a fall at a glance.
        return summary.changePerYear
                   ? QLocale()
                         .toString(*summary.changePerYear, 'f', 1)
                         .prepend(*summary.changePerYear > 0.0 ? QStringLiteral("+") : QString())
                   : QString();
    case SeverityBandColumn:
        return bandLabel(m_bands, summary.lastTotalScore);
    default:
        return QString();
    }
}

QVariant ClinicModel::sortValue(const PatientSummary& summary, int column) const
{
    switch (column) {
    case FileColumn:
        return displayText(summary, column);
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
        return band ? QVariant(static_cast<qlonglong>(band - m_bands.constData())) : QVariant();
    }
    default:
        return {};
    }
}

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

QString ClinicModel::bandLabel(const QList<SeverityBand>& bands, const std::optional<std::int64_t>& score)
{
    const SeverityBand* band = score ? SeverityBands::bandFor(bands, *score) : nullptr;
    return band ? band->label : QString();
}
