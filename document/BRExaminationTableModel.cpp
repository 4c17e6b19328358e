/*
 * Presents a document's examinations as an editable table, one row per record, and as
 * tab-separated text. What is shown or copied comes from cellText, which reads the document afresh
 * each time; an edit passes through setData, which checks the input and hands the value to the
 * document instead of writing to the record. The model keeps no copy of the records, just m_rows,
 * the row count last announced to views. After a change in the document, fieldChanged or
 * recordsChanged has to be called for views to follow. The delegate at the end edits points
 * through a pop-up and commits them through setData.
 */
#include "document/BRExaminationTableModel.h"

#include "document/BRDocument.h"
#include "document/BRScoringGuide.h"
#include "document/BRUndoCommands.h"
#include "model/BRScoring.h"
#include "platform/core/DateFormatter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace {

// The key is the source text itself, looked up in the "BRDocument" context, and it comes back
// unchanged when no translation is found. A key must therefore match the translation entry
// exactly.
QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// Doubles as the test for a scored column: nullopt means the column has no category in the guide.
std::optional<BRScoringGuide::Category> categoryOfColumn(int column)
{
    switch (column) {
    case BRExaminationTableModel::AirTrappingColumn:
        return BRScoringGuide::Category::AirTrapping;
    case BRExaminationTableModel::LinearMarkingsColumn:
        return BRScoringGuide::Category::LinearMarkings;
    case BRExaminationTableModel::NodularCysticColumn:
        return BRScoringGuide::Category::NodularCystic;
    case BRExaminationTableModel::LargeLesionsColumn:
        return BRScoringGuide::Category::LargeLesions;
    case BRExaminationTableModel::GeneralSeverityColumn:
        return BRScoringGuide::Category::GeneralSeverity;
    default:
        return std::nullopt;
    }
}

// The fallback 0 cannot be told from a stored 0, so callers deal with the unscored columns before
// they come here.
std::int64_t pointsOf(const BRRecord& record, int column)
{
    switch (column) {
    case BRExaminationTableModel::AirTrappingColumn:
        return record.airTrapping();
    case BRExaminationTableModel::LinearMarkingsColumn:
        return record.linearMarkings();
    case BRExaminationTableModel::NodularCysticColumn:
        return record.nodularCystic();
    case BRExaminationTableModel::LargeLesionsColumn:
        return record.largeLesions();
    case BRExaminationTableModel::GeneralSeverityColumn:
        return record.generalSeverity();
    default:
        return 0;
    }
}

QString firstLine(const QString& text)
{
    // Either break character ends the line, so "a\r\nb" gives "a …" and a text that starts with a
    // break gives just the ellipsis.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end) + QStringLiteral(" …");
}

// A text on one line of a tab-separated table.
QString oneCell(QString text)
{
    // Works on the by-value parameter, so the caller's text stays intact. Each character is
    // replaced singly: "\r\n" becomes two spaces.
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

} // namespace

BRExaminationTableModel::BRExaminationTableModel(BRDocument* document, QObject* parent)
    : QAbstractTableModel(parent), m_document(document)
{
    // Sets the count that the first recordsChanged compares with.
    m_rows = rowCount();
}

BRExaminationTableModel::~BRExaminationTableModel() = default;

// A valid parent has no rows because the table is flat. Without a document or patient record the
// count is 0, so a caller that has checked row < rowCount() may also dereference both.
int BRExaminationTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_document || !m_document->patientRecord())
        return 0;
    return static_cast<int>(m_document->patientRecord()->brRecordsArray().size());
}

int BRExaminationTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Decides which columns can be edited in place: flags and setData both go by it. Age and total are
// computed and the note has no entry here, so these yield nullopt.
std::optional<BRField> BRExaminationTableModel::fieldOfColumn(int column)
{
    switch (column) {
    case ExamDateColumn:
        return BRField::ExamDate;
    case AirTrappingColumn:
        return BRField::AirTrapping;
    case LinearMarkingsColumn:
        return BRField::LinearMarkings;
    case NodularCysticColumn:
        return BRField::NodularCystic;
    case LargeLesionsColumn:
        return BRField::LargeLesions;
    case GeneralSeverityColumn:
        return BRField::GeneralSeverity;
    default:
        return std::nullopt;
    }
}

// Shared by setData and the delegate, so the pop-up lists exactly the points the model accepts. An
// unscored column gives an empty list.
QList<std::int64_t> BRExaminationTableModel::offeredPoints(int column)
{
    QList<std::int64_t> points;
    if (const auto category = categoryOfColumn(column)) {
        for (const BRScoringGuide::Grade& grade : BRScoringGuide::grades(*category))
            points << grade.points;
    }
    return points;
}

// Expects a document, a patient record and a row below rowCount(); nothing is checked here, so
// callers must do it first.
QString BRExaminationTableModel::cellText(int row, int column) const
{
    const PatientRecord& patient = *m_document->patientRecord();
    const BRRecord& record = *patient.brRecordsArray().at(row);
    switch (column) {
    case ExamDateColumn:
        // As the graphs' readouts show it.
        return m_document->examDateTextForIndex(row);
    case AgeColumn: {
        // No age without both dates: an empty cell, never an age of nought.
        if (!patient.birthDate() || !record.examDate())
            return QString();
        // Split as BRScoring::ageYearsAndMonths splits, from the document's count.
        const std::int64_t months = m_document->ageInMonthsForIndex(row);
        // An age of 150 months is passed on as 12 years and 6 months.
        return BRScoring::ageText(localized("%ldy %ldm"), months / 12, months % 12);
    }
    case TotalColumn:
        return QString::number(BRScoring::totalScore(record));
    case NoteColumn:
        return record.note().value_or(QString());
    default:
        return QString::number(pointsOf(record, column));
    }
}

QVariant BRExaminationTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_document || index.row() >= rowCount())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The table shows a note's first line only; the edit and tooltip roles return it whole.
        return column == NoteColumn ? firstLine(cellText(index.row(), column))
                                    : cellText(index.row(), column);
    case Qt::EditRole:
        return cellText(index.row(), column);
    case Qt::ToolTipRole:
        if (column == NoteColumn)
            return cellText(index.row(), column);
        if (const auto category = categoryOfColumn(column)) {
            const std::int64_t points =
                pointsOf(*m_document->patientRecord()->brRecordsArray().at(index.row()), column);
            // An empty meaning is taken to say that the guide has no grade for the stored points.
            // Such a value is still displayed, and the tooltip explains it.
            const QString meaning = BRScoringGuide::meaningOf(*category, points);
            return meaning.isEmpty() ? localized("Stored value; not one of the points offered") : meaning;
        }
        return {};
    case Qt::TextAlignmentRole:
        return column == NoteColumn || column == ExamDateColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant BRExaminationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    if (const auto category = categoryOfColumn(section))
        return BRScoringGuide::categoryName(*category);
    switch (section) {
    case ExamDateColumn:
        return localized("Exam Date");
    case AgeColumn:
        return localized("Age");
    case TotalColumn:
        return localized("Total");
    case NoteColumn:
        return localized("Note");
    default:
        return {};
    }
}

Qt::ItemFlags BRExaminationTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && fieldOfColumn(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Returns true only if the document reports the change as made. The error text is cleared first,
// so any text left afterwards belongs to this call. False can also come without a message, as for
// a column that cannot be edited or a date left as it was.
bool BRExaminationTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    m_lastError.clear();
    const std::optional<BRField> field = fieldOfColumn(index.column());
    if (role != Qt::EditRole || !index.isValid() || !field || !m_document || index.row() >= rowCount())
        return false;
    const BRRecordPtr record = m_document->patientRecord()->brRecordsArray().at(index.row());
    BRFieldValue newValue;
    if (*field == BRField::ExamDate) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            // Blank input is a valid edit that removes the date, not a parsing failure.
            newValue = std::optional<Date>();
        } else {
            // Without a formatter nothing can be parsed, so any non-blank text is refused, with no
            // further reason in the message.
            const std::unique_ptr<DateFormatter> formatter = DateFormatter::createShortStyle();
            const std::optional<Date> parsed = formatter ? formatter->dateFromString(text) : std::nullopt;
            if (!parsed) {
                const QString reason = formatter ? formatter->lastError() : QString();
                // Both values go in through a single arg call, so a "%2" within the typed text is
                // not taken for a placeholder.
                m_lastError = localized("“%1” is not a date, so the %2 was not changed.")
                                  .arg(text, localized("exam date")) +
                              (reason.isEmpty() ? QString() : QStringLiteral(" ") + reason);
                emit editRefused(m_lastError);
                return false;
            }
            // Typing the day the cell shows keeps the stored moment (and its time of day) as it is.
            const std::optional<Date>& stored = record->examDate();
            // The formatter needs no null test here: a parsed date could only have come from it.
            if (stored && formatter->stringFromDate(*stored) == formatter->stringFromDate(*parsed))
                return false;
            newValue = parsed;
        }
    } else {
        bool ok = false;
        const std::int64_t points = value.toLongLong(&ok);
        // Checked against this column's own list, so text that is no number and a number the guide
        // does not list are refused alike.
        if (!ok || !offeredPoints(index.column()).contains(points)) {
            m_lastError = localized("%1 is not one of the points offered.").arg(value.toString());
            emit editRefused(m_lastError);
            return false;
        }
        newValue = points;
    }
    // No dataChanged is emitted here; that is left to fieldChanged and recordsChanged.
    return m_document->changeExaminationField(record, *field, newValue);
}

// Copies the full grid of every row and column touched by the selection. Selecting the date in row
// 0 and the total in row 2 gives two rows of two cells, including the two that were not selected.
QString BRExaminationTableModel::tabSeparatedText(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty() || !m_document)
        return {};
    std::map<int, std::vector<bool>> rows;
    std::vector<bool> columns(ColumnCount, false);
    for (const QModelIndex& index : indexes) {
        // Indexes of another model, such as a sorting proxy, are skipped, since their rows need
        // not match the records here.
        if (index.isValid() && index.model() == this && index.row() < rowCount()) {
            columns[index.column()] = true;
            // Indexing is enough to enter the row; only the key is used. The map drops duplicates
            // and puts rows in ascending order, whatever the order of selection.
            rows[index.row()];
        }
    }
    QStringList lines;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c) {
        if (columns[c])
            header << headerData(c, Qt::Horizontal).toString();
    }
    lines << header.join(QLatin1Char('\t'));
    for (const auto& entry : rows) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c) {
            if (columns[c])
                cells << oneCell(cellText(entry.first, c));
        }
        // Cells come from cellText, so a note is copied whole, with its tabs and breaks turned to
        // spaces to keep the columns aligned.
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The pointer and m_rows change inside the reset, so views discard their old indexes together with
// the old rows. A null document leaves an empty table.
void BRExaminationTableModel::setDocument(BRDocument* document)
{
    beginResetModel();
    m_document = document;
    m_rows = rowCount();
    endResetModel();
}

// Gives the first and last column to refresh, both inclusive. The ranges depend on the column
// order: age after the exam date, and the total after the categories.
std::optional<std::pair<int, int>> BRExaminationTableModel::columnsOfField(BRField field)
{
    switch (field) {
    case BRField::Identifier:
        return std::nullopt;
    case BRField::BirthDate:
        return std::pair(int(AgeColumn), int(AgeColumn));
    case BRField::ExamDate:
        // The age is computed from the exam date, so it is refreshed as well.
        return std::pair(int(ExamDateColumn), int(AgeColumn));
    case BRField::Note:
        return std::pair(int(NoteColumn), int(NoteColumn));
    case BRField::AirTrapping:
    case BRField::LinearMarkings:
    case BRField::NodularCystic:
    case BRField::LargeLesions:
    case BRField::GeneralSeverity:
        // The category and the total (the columns between are read again too; they are few).
        for (int column = AirTrappingColumn; column <= GeneralSeverityColumn; ++column) {
            // A change of linear markings, for instance, gives the range from that column to the
            // total.
            if (fieldOfColumn(column) == field)
                return std::pair(column, int(TotalColumn));
        }
        break;
    }
    return std::nullopt;
}

void BRExaminationTableModel::fieldChanged(int row, BRField field)
{
    const std::optional<std::pair<int, int>> columns = columnsOfField(field);
    // Between a change in the number of records and recordsChanged, m_rows is what views know and
    // rowCount() what the document holds. The row must exist in both.
    if (!columns || row < 0 || row >= m_rows || row >= rowCount())
        return;
    emit dataChanged(index(row, columns->first), index(row, columns->second));
}

// A different count resets the model, because which rows came or went is not known here. With an
// equal count all cells are announced as changed, which spares views the reset.
void BRExaminationTableModel::recordsChanged()
{
    const int rows = rowCount();
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // With no rows, the bottom index would lie at row -1 and be invalid.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

QWidget* BRPointsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    auto* popUp = new QComboBox(parent);
    // The text is what setEditorData searches for; the attached number is what setModelData
    // commits.
    for (const std::int64_t points : BRExaminationTableModel::offeredPoints(index.column()))
        popUp->addItem(QString::number(points), QVariant::fromValue(points));
    if (const auto category = categoryOfColumn(index.column()))
        BRScoringGuide::describeItems(popUp, *category);
    return popUp;
}

void BRPointsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* popUp = static_cast<QComboBox*>(editor);
    // A stored value that is not offered makes findText return -1, which leaves the pop-up without
    // a selection; setModelData then writes nothing.
    popUp->setCurrentIndex(popUp->findText(index.data(Qt::EditRole).toString()));
}

void BRPointsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    const auto* popUp = static_cast<QComboBox*>(editor);
    // A stored value no item offers stays as it is until the user picks one.
    if (popUp->currentIndex() >= 0)
        model->setData(index, popUp->currentData(), Qt::EditRole);
}
