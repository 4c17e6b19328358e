// The window's Examinations tab: the table of the series, kept in step with the current examination, and
// the edits made in it, which become undo steps like the fields' own.
#include "document/BRDocument.h"
#include "document/BRExaminationTableModel.h"
#include "graphs/BRGraphView.h"
#include "platform/widgets/Guarded.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

namespace {

constexpr int kRowsMeasuredForWidths = 100;

QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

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
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(BRExaminationTableModel::NoteColumn,
                                                    QHeaderView::Stretch);
    // Columns fit the rows in view and those around them, not every row of a long series: sizing reads
    // each cell it measures, and it runs whenever the current examination changes.
    table->horizontalHeader()->setResizeContentsPrecision(kRowsMeasuredForWidths);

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

void BRDocument::currentExaminationChanged()
{
    if (m_examinationTable)
        m_examinationTable->recordChanged(static_cast<int>(currentExam()));
}

void BRDocument::examinationsChanged()
{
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
        synchronizeFromData();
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
