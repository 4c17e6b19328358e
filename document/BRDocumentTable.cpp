// The window's Examinations tab: the table of the series, kept in step with the current examination, and
// the edits made in it, which become undo steps like the fields' own.
#include "document/BRDocument.h"
#include "document/BRExaminationTableModel.h"
#include "graphs/BRGraphView.h"
#include "platform/core/DateFormatter.h"
#include "platform/widgets/Guarded.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

constexpr int kRowsMeasuredForWidths = 100;

QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// Keeps the table's columns as wide as their contents, as the header's ResizeToContents mode does, at the
// cost of what changed: that mode measures up to a thousand rows of every column whenever any cell
// changes, so a note typed or a score chosen waited for it. A change within one row widens only the
// columns its cells outgrew; rows added or taken away, or a change of many rows, fit every column again,
// once, when the events at hand are done, or, while the table is hidden (its tab not chosen), when it is
// next shown: the window's first frame does not wait for a table nobody sees. The note column stretches
// and is never measured.
class ColumnFitter : public QObject
{
public:
    explicit ColumnFitter(QTableView* table) : QObject(table), m_table(table)
    {
        table->installEventFilter(this);
        const QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, [this] { fitAllLater(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fitAllLater(); });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, [this] { fitAllLater(); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    if (topLeft.row() == bottomRight.row())
                        widen(topLeft.row(), topLeft.column(), bottomRight.column());
                    else
                        fitAllLater();
                });
        fitAllLater();
    }

private:
    static bool measured(int column) { return column != BRExaminationTableModel::NoteColumn; }

    void widen(int row, int first, int last)
    {
        if (m_fitPending)
            return;
        for (int column = first; column <= last; ++column) {
            if (!measured(column))
                continue;
            // As QTableView measures a column: the delegate's size of each cell, and the grid line.
            const QModelIndex index = m_table->model()->index(row, column);
            const int wanted = m_table->sizeHintForIndex(index).width() + (m_table->showGrid() ? 1 : 0);
            if (wanted > m_table->columnWidth(column))
                m_table->setColumnWidth(column, wanted);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the table's first paint since it was hidden.
        if (watched == m_table && event->type() == QEvent::Show && m_fitWhenShown)
            fitAll();
        return false;
    }

    void fitAllLater()
    {
        if (m_fitPending)
            return;
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_fitPending)
                return;
            if (m_table->isVisible())
                fitAll();
            else
                m_fitWhenShown = true;
        });
    }

    void fitAll()
    {
        m_fitPending = false;
        m_fitWhenShown = false;
        for (int column = 0; column < m_table->model()->columnCount(); ++column) {
            if (measured(column))
                m_table->resizeColumnToContents(column);
        }
    }

    QTableView* m_table;
    // Set from a change that needs every column fitted until they are; widening one row waits for it.
    bool m_fitPending = false;
    bool m_fitWhenShown = false;
};

} // namespace

void BRDocument::setUpExaminationsTable(QTableView* table)
{
    examinationsTable = table;
    m_examinationTable = new BRExaminationTableModel(this, table);
    table->setModel(m_examinationTable);
    auto* points = new BRPointsDelegate(table);
    for (int column = 0; column < BRExaminationTableModel::ColumnCount; ++column) {
        if (!BRExaminationTableModel::offeredPoints(column).isEmpty())
            table->setItemDelegateForColumn(column, points);
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(BRExaminationTableModel::NoteColumn,
                                                    QHeaderView::Stretch);
    // Columns fit the rows in view and those around them, not every row of a long series: sizing reads
    // each cell it measures.
    table->horizontalHeader()->setResizeContentsPrecision(kRowsMeasuredForWidths);
    new ColumnFitter(table);

    // Enter edits the cell, as F2 does (Escape cancels, as in every editor).
    connect(table, &QAbstractItemView::activated, table, [table](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsEditable)
            table->edit(index);
    });
    connect(m_examinationTable, &BRExaminationTableModel::editRefused, this, [this](const QString& reason) {
        if (QMainWindow* w = window())
            w->statusBar()->showMessage(reason);
    });
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_showingCurrentRow && current.isValid())
                    guarded(window(), localized("The examination could not be chosen."),
                            [&] { showExaminationFromTable(current.row()); });
            });
}

void BRDocument::showExaminationFromTable(std::int64_t row)
{
    if (!m_patientRecord || row == currentExam() || row < 0 || row > lastExam())
        return;
    // Leaving an examination whose typed date was rejected is asked about first; staying puts the
    // selection back.
    if (!commitEditing(EditingPurpose::ChangeExamination)) {
        selectCurrentRowInTable();
        return;
    }
    synchronizeToData();
    setCurrentExam(row);
    synchronizeFromData();
}

void BRDocument::selectCurrentRowInTable()
{
    if (!examinationsTable || !m_examinationTable)
        return;
    const QModelIndex index = m_examinationTable->index(static_cast<int>(currentExam()), 0);
    QItemSelectionModel* selection = examinationsTable->selectionModel();
    if (!index.isValid() || selection->currentIndex().row() == index.row())
        return;
    m_showingCurrentRow = true;
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_showingCurrentRow = false;
}

void BRDocument::fieldsChanged(const ChangedFields& fields)
{
    if (!m_examinationTable || !m_patientRecord)
        return;
    for (const ChangedField& changed : fields) {
        const qsizetype row = rowOfRecord(changed.record);
        if (row >= 0)
            m_examinationTable->fieldChanged(static_cast<int>(row), changed.field);
    }
    selectCurrentRowInTable();
}

void BRDocument::examinationsChanged()
{
    m_examDateFormatter.reset();
    if (!m_examinationTable)
        return;
    m_showingCurrentRow = true;
    m_examinationTable->recordsChanged();
    m_showingCurrentRow = false;
    selectCurrentRowInTable();
}

bool BRDocument::changeExaminationField(const BRRecordPtr& record, BRField field, const BRFieldValue& value)
{
    bool changed = false;
    guarded(window(), localized("The edit could not be stored."), [&] {
        if (!m_patientRecord || !m_patientRecord->brRecordsArray().contains(record))
            return;
        // What the window still holds is stored first, as steps of its own.
        commitWindowEdits();
        auto command = std::make_unique<BRChangeFieldCommand>(this, record, field, value);
        if (!command->changesAnything())
            return;
        if (field == BRField::ExamDate) {
            // A new exam date puts the examination in its place: one step for both.
            undoStack()->beginMacro(fieldChangeName(field));
            undoStack()->push(command.release());
            pushSortByDate();
            undoStack()->endMacro();
        } else {
            undoStack()->push(command.release());
        }
        changed = true;
        if (field == BRField::ExamDate)
            synchronizeFromData();
        else
            synchronizeFromDataAfter({{record, field}});
        setXAxisForData();
    });
    return changed;
}

QString BRDocument::examinationsTableText() const
{
    if (!examinationsTable || !m_examinationTable)
        return {};
    return m_examinationTable->tabSeparatedText(examinationsTable->selectionModel()->selectedIndexes());
}

int BRDocument::lastGraphTab() const
{
    for (int i = tabView ? tabView->count() - 1 : -1; i >= 0; --i) {
        if (tabView->widget(i)->findChild<BRGraphView*>())
            return i;
    }
    return -1;
}
