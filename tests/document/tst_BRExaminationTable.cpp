// The Examinations tab: the table's cells, edits in place as undo steps (refused when they are not a date
// or not points offered), the selection following the current examination and back, the clipboard's
// tab-separated text, and the keyboard.
#include "document/BRExaminationTableModel.h"
#include "tests/support/DocumentTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QUndoStack>

using namespace DocumentTestSupport;

namespace {

using Model = BRExaminationTableModel;

// Three examinations of a patient born 15 March 2001, in date order.
BRDocument* threeExaminations(Fixture& fixture)
{
    // The document comes from the fixture, and every change below is written straight to its
    // patient data, not through undo commands.
    BRDocument* document = fixture.newDocument();
    auto patient = document->patientRecord();
    patient->setReferenceString(QStringLiteral("T-1"));
    patient->setBirthDate(localDate(2001, 3, 15));
    auto& records = patient->brRecordsArray();
    // `records` is a reference to the patient's own array, so clearing it drops whatever
    // examinations the new document started with and leaves rows 0 to 2 to the loop below.
    records.clear();
    const QDate days[] = {QDate(2003, 1, 10), QDate(2005, 6, 1), QDate(2008, 6, 20)};
    for (int i = 0; i < 3; ++i) {
        // Records are held by shared pointer, so a test can keep one and find it again by identity
        // after the series has been reordered.
        auto record = std::make_shared<BRRecord>();
        record->setExamDate(localDate(days[i].year(), days[i].month(), days[i].day()));
        // The points differ by row so that a mix-up of rows shows. The totals the tests expect are
        // 25 less the points: 25 - 1 = 24, 25 - 2 = 23 and 25 - 3 - 5 = 17.
        record->setAirTrapping(i + 1);
        record->setLargeLesions(i == 2 ? 5 : 0);
        // The middle note holds a line break and a tab, the two characters that separate rows and
        // cells in copied text; the line break also makes it longer than the one line its cell
        // shows.
        record->setNote(i == 1 ? QStringLiteral("first line\nsecond\tline")
                               : QStringLiteral("note %1").arg(i));
        records.append(record);
    }
    // The order matters: the table and fields are brought up to date once the data and the current
    // examination are in place, and the undo stack is cleared last so that the tests can count
    // steps from zero.
    document->setCurrentExam(0);
    document->synchronizeFromData();
    document->undoStack()->clear();
    return document;
}

// The cell editor open in the table, if any.
QLineEdit* openEditor(QTableView* table)
{
    // Item views parent their cell editors to the viewport. A closed editor is hidden at once but
    // deleted later from the event loop, so it can still be among the children; the visibility
    // check passes over it.
    for (QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisibleTo(table))
            return editor;
    }
    return nullptr;
}

// Gives null if the table's model is of another class. The cast is looked up anew at each call, so
// nothing here holds on to a model.
Model* modelOf(BRDocument* document)
{
    return qobject_cast<Model*>(document->examinationsTable->model());
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's `_data` partner first to fill its
// rows. Each run builds its own fixture and document, so no test depends on what another left
// behind.
class tst_BRExaminationTable : public QObject
{
    Q_OBJECT

private slots:
    void cellsShowTheSeries_data();
    void cellsShowTheSeries();
    void ageIsEmptyWithoutBothDates();
    void editsAreUndoSteps_data();
    void editsAreUndoSteps();
    void newExamDateSortsInOneStep();
    void selectionAndCurrentExaminationFollowEachOther();
    void copyGivesTabSeparatedRows();
    void keyboardEditsAndCancels();
    void editsReadOnlyTheCellsTheyChange_data();
    void editsReadOnlyTheCellsTheyChange();
    void columnsAreAsWideAsTheirCells();
};

void tst_BRExaminationTable::cellsShowTheSeries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("exam date") << 0 << int(Model::ExamDateColumn) << "1/10/2003"
                               << "";
    // Born 15 March 2001 and examined 20 June 2008: seven full years to 15 March 2008, then three
    // full months to 15 June.
    QTest::newRow("age") << 2 << int(Model::AgeColumn) << "7y 3m"
                         << "";
    QTest::newRow("points") << 1 << int(Model::AirTrappingColumn) << "2"
                            << "Mild overinflation.";
    QTest::newRow("large lesions") << 2 << int(Model::LargeLesionsColumn) << "5"
                                   << "Atelectasis or consolidation of several segments or lobes.";
    // Three points for air trapping and five for large lesions: 25 - 3 - 5 = 17.
    QTest::newRow("total") << 2 << int(Model::TotalColumn) << "17"
                           << "";
    // The cell stops at the line break and marks the cut with an ellipsis, while the tool tip
    // keeps the whole note, its line break and tab included.
    QTest::newRow("note's first line") << 1 << int(Model::NoteColumn) << "first line …"
                                       << "first line\nsecond\tline";
}

void tst_BRExaminationTable::cellsShowTheSeries()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, display);
    QFETCH(QString, toolTip);
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    Model* model = modelOf(document);
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), int(Model::ColumnCount));
    const QModelIndex index = model->index(row, column);
    QCOMPARE(index.data().toString(), display);
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), toolTip);
    // Editable are the record's own values, never what is worked out from them.
    QCOMPARE(bool(index.flags() & Qt::ItemIsEditable), Model::fieldOfColumn(column).has_value());
}

// Takes the date from the middle examination only. Its two cells must be empty, while the row
// above keeps its age: from 15 March 2001 to 10 January 2003 is one year and nine months, as the
// tenth month would end on 15 January.
void tst_BRExaminationTable::ageIsEmptyWithoutBothDates()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    document->patientRecord()->brRecordsArray()[1]->setExamDate(std::nullopt);
    // The date was cleared on the record itself, with no undo command, so the document is told to
    // read its data again before the cells are checked.
    document->synchronizeFromData();
    QCOMPARE(modelOf(document)->index(1, Model::AgeColumn).data().toString(), QString());
    QCOMPARE(modelOf(document)->index(1, Model::ExamDateColumn).data().toString(), QString());
    QCOMPARE(modelOf(document)->index(0, Model::AgeColumn).data().toString(), QStringLiteral("1y 9m"));
}

void tst_BRExaminationTable::editsAreUndoSteps_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("points offered") << int(Model::AirTrappingColumn) << "4" << true << "4"
                                    << "Change Air Trapping";
    // Large lesions takes 3 here but refuses 4 in the next row: being a number between accepted
    // values is not enough.
    QTest::newRow("large lesions 3") << int(Model::LargeLesionsColumn) << "3" << true << "3"
                                     << "Change Large Lesions";
    QTest::newRow("points not offered") << int(Model::LargeLesionsColumn) << "4" << false << "0"
                                        << "";
    QTest::newRow("not a number") << int(Model::GeneralSeverityColumn) << "x" << false << "0"
                                  << "";
    // The date already there, typed in another form. The edit reports false because nothing
    // changes, yet unlike the other refusals it leaves no error message.
    QTest::newRow("same date typed again")
        << int(Model::ExamDateColumn) << "2005-06-01" << false << "6/1/2005"
        << "";
    QTest::newRow("a day that does not exist")
        << int(Model::ExamDateColumn) << "2/30/2005" << false << "6/1/2005"
        << "";
    // An examination may be without a date, so empty text is a real change with its own undo step,
    // not a failed parse.
    QTest::newRow("date emptied") << int(Model::ExamDateColumn) << "" << true << ""
                                  << "Change Exam Date";
}

void tst_BRExaminationTable::editsAreUndoSteps()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, shownAfter);
    QFETCH(QString, undoText);
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    Model* model = modelOf(document);
    // The edit is made in row 1, but a new date can move the examination. The record is therefore
    // kept as well, and its row looked up again after the edit.
    const QModelIndex cell = model->index(1, column);
    const QString before = cell.data().toString();
    const BRRecordPtr record = document->patientRecord()->brRecordsArray().at(1);

    QCOMPARE(model->setData(cell, typed), accepted);
    // An error is expected for refused text, and not for an accepted edit or for the unchanged
    // date, which is refused without being wrong.
    QCOMPARE(model->lastError().isEmpty(), accepted || typed == QLatin1String("2005-06-01"));
    QCOMPARE(document->isDocumentEdited(), accepted);
    // A refused edit must leave no trace: no undo step and no edited mark on the document.
    QCOMPARE(document->undoStack()->count(), accepted ? 1 : 0);
    // The edited examination's row (it may have moved when its date changed).
    const int row = static_cast<int>(document->patientRecord()->brRecordsArray().indexOf(record));
    QCOMPARE(model->index(row, column).data().toString(), shownAfter);
    if (!accepted)
        return;
    QCOMPARE(document->undoStack()->undoText(), undoText);
    QCOMPARE(document->currentExam(), row); // the edited examination is shown
    document->undoStack()->undo();
    // Undo also restores the order of the series, so the old value is looked for in row 1 again,
    // wherever the edit had moved the examination.
    QCOMPARE(model->index(1, column).data().toString(), before);
    QVERIFY(!document->isDocumentEdited());
}

void tst_BRExaminationTable::newExamDateSortsInOneStep()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    Model* model = modelOf(document);
    const BRRecordPtr first = document->patientRecord()->brRecordsArray().at(0);
    QVERIFY(model->setData(model->index(0, Model::ExamDateColumn), QStringLiteral("2010-01-01")));
    // The examination went to the end of the series, and one undo puts it back with its date.
    QCOMPARE(document->patientRecord()->brRecordsArray().last(), first);
    // 2010 is later than the last examination of 2008, so the edited row 0 becomes row 2, and the
    // cell is asked for by its new row.
    QCOMPARE(model->index(2, Model::ExamDateColumn).data().toString(), QStringLiteral("1/1/2010"));
    // The new date and the move it causes count as one step; with two, the single undo below would
    // restore only half of the change.
    QCOMPARE(document->undoStack()->count(), 1);
    document->undoStack()->undo();
    QCOMPARE(document->patientRecord()->brRecordsArray().first(), first);
    QCOMPARE(model->index(0, Model::ExamDateColumn).data().toString(), QStringLiteral("1/10/2003"));
}

void tst_BRExaminationTable::selectionAndCurrentExaminationFollowEachOther()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    QTableView* table = document->examinationsTable;
    QCOMPARE(table->selectionModel()->currentIndex().row(), 0);

    // Makes the row current and selects it whole, dropping any earlier selection. From here the
    // change starts in the table and the document has to follow.
    table->selectionModel()->setCurrentIndex(modelOf(document)->index(2, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(document->currentExam(), 2);
    // The form's date field must show the newly current examination too, not only the index kept
    // by the document.
    QCOMPARE(field(document, "examDateField")->text(), QStringLiteral("6/20/2008"));

    // Now the other direction: the document changes, from examination 2 to 1, and the table has to
    // follow.
    document->performCommand(LoomworkDocument::Command::PreviousExamination);
    QCOMPARE(document->currentExam(), 1);
    QCOMPARE(table->selectionModel()->currentIndex().row(), 1);
    // The row left behind must be deselected, or the table would show two examinations as chosen.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);

    // Adding an examination adds its row and selects it.
    document->performCommand(LoomworkDocument::Command::AddExamination);
    QCOMPARE(modelOf(document)->rowCount(), 4);
    // The new row is compared with the document's current examination, not a fixed number, so the
    // test does not depend on where the series places it.
    QCOMPARE(table->selectionModel()->currentIndex().row(), int(document->currentExam()));
}

void tst_BRExaminationTable::copyGivesTabSeparatedRows()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    QTableView* table = document->examinationsTable;
    QItemSelection rows;
    // Each range runs from the first column to the last, so both rows are selected whole.
    rows.select(modelOf(document)->index(0, 0), modelOf(document)->index(0, Model::ColumnCount - 1));
    rows.select(modelOf(document)->index(1, 0), modelOf(document)->index(1, Model::ColumnCount - 1));
    // Only the selection is set here. The current index stays where it was, so two rows can be
    // copied while one examination is current.
    table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    // Copy is a command of the document, not of the table, so the table is given the focus before
    // it is triggered.
    table->setFocus();
    document->editAction(BRDocument::EditCommand::Copy)->trigger();
    const QStringList lines =
        QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line of headings and two of cells. An unreplaced line break in the second note would
    // make a fourth; empty parts are skipped, so a final line break does not count.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0),
             QStringLiteral("Exam Date\tAge\tAir Trapping\tLinear Markings\tNodular Cystic\tLarge "
                            "Lesions\tGeneral Severity\tTotal\tNote"));
    // From 15 March 2001 to 10 January 2003 is 1y 9m, and one point for air trapping gives 25 - 1
    // = 24.
    QCOMPARE(lines.at(1), QStringLiteral("1/10/2003\t1y 9m\t1\t0\t0\t0\t0\t24\tnote 0"));
    // The whole note, on one line of its own.
    QCOMPARE(lines.at(2), QStringLiteral("6/1/2005\t4y 2m\t2\t0\t0\t0\t0\t23\tfirst line second line"));
}

void tst_BRExaminationTable::keyboardEditsAndCancels()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    QTableView* table = document->examinationsTable;
    // The table's parent is its tab page. It has to be the chosen tab, since the test goes on to
    // focus the table and open an editor in it.
    part<QTabWidget>(document, "tabView")->setCurrentWidget(table->parentWidget());
    table->setFocus();
    table->setCurrentIndex(modelOf(document)->index(0, Model::ExamDateColumn));
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit* editor = openEditor(table);
    QVERIFY(editor);
    editor->setText(QStringLiteral("2004-01-01"));
    // The key goes to the editor, not the table, because the delegate watches the editor's own
    // events for Escape and Enter.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!openEditor(table));
    // The text had been changed before Escape, so an empty stack shows that it was discarded and
    // not committed.
    QCOMPARE(document->undoStack()->count(), 0);

    // Enter starts editing too; Enter again commits.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    editor = openEditor(table);
    QVERIFY(editor);
    editor->setText(QStringLiteral("2004-01-01"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(document->undoStack()->count(), 1); // the delegate commits from the event loop
    // 1 January 2004 is still earlier than the second examination, of 2005, so the edited one
    // stays in row 0.
    QCOMPARE(modelOf(document)->index(0, Model::ExamDateColumn).data().toString(),
             QStringLiteral("1/1/2004"));
}

void tst_BRExaminationTable::editsReadOnlyTheCellsTheyChange_data()
{
    // What the table is told changed, as "top,left-bottom,right" per notice: a long series pays for every
    // cell it is told about, so an edit names only the cells that show it.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("notices");
    // Columns count from zero in heading order, so the note is column 8.
    QTest::newRow("note typed") << "note"
                                << "0,8-0,8";
    // General severity is column 6 and the total beside it column 7, so one notice covers both
    // cells.
    QTest::newRow("score chosen") << "score"
                                  << "0,6-0,7";
    QTest::newRow("score chosen, undone") << "score undone"
                                          << "0,6-0,7";
    // The identifier is shown in no cell, so the table must hear nothing.
    QTest::newRow("identifier") << "identifier"
                                << "";
    // A new birth date changes the age in every row. The notice expected is a single one for the
    // whole table, rows 0 to 2 and columns 0 to 8.
    QTest::newRow("birth date: every age") << "birth date"
                                           << "0,0-2,8";
}

void tst_BRExaminationTable::editsReadOnlyTheCellsTheyChange()
{
    QFETCH(QString, edit);
    QFETCH(QString, notices);
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    // The spy is made after the document is set up, so notices from the set-up are not counted.
    QSignalSpy changed(modelOf(document), &QAbstractItemModel::dataChanged);
    // `setCurrentIndex` alone does not emit `activated`, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    auto chooseScore = [document] {
        document->generalSeverityPopUp->setCurrentIndex(1);
        emit document->generalSeverityPopUp->activated(1);
    };
    if (edit == QLatin1String("note")) {
        QTest::keyClick(document->noteText, Qt::Key_X);
    } else if (edit == QLatin1String("score")) {
        chooseScore();
    } else if (edit == QLatin1String("score undone")) {
        chooseScore();
        // Drops the notices of the choice itself, so that only those of the undo are compared.
        changed.clear();
        document->undoStack()->undo();
        QCOMPARE(document->patientRecord()->brRecordsArray().first()->generalSeverity(), 0);
    } else {
        QLineEdit* edited =
            field(document, edit == QLatin1String("identifier") ? "referenceIDField" : "birthDateField");
        edited->setText(edit == QLatin1String("identifier") ? QStringLiteral("T-2")
                                                            : QStringLiteral("3/16/2001"));
        // Setting the text from code does not emit `editingFinished`, so it is sent here as if the
        // user had left the field.
        emit edited->editingFinished();
        QCOMPARE(document->undoStack()->count(), 1);
    }
    QStringList seen;
    for (const QList<QVariant>& notice : changed) {
        const auto topLeft = notice.at(0).toModelIndex();
        const auto bottomRight = notice.at(1).toModelIndex();
        seen << QStringLiteral("%1,%2-%3,%4")
                    .arg(topLeft.row())
                    .arg(topLeft.column())
                    .arg(bottomRight.row())
                    .arg(bottomRight.column());
    }
    // Joining the notices checks their number as well as their cells: a second notice would add a
    // semicolon and another range, and none at all gives the empty text.
    QCOMPARE(seen.join(QLatin1Char(';')), notices);
}

void tst_BRExaminationTable::columnsAreAsWideAsTheirCells()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    QTableView* table = document->examinationsTable;
    const QHeaderView* header = table->horizontalHeader();
    // QTableView's own measure of a column's cells (public on the base class).
    const QAbstractItemView* view = table;
    // The width a column needs: the wider of its cells and its heading. It is measured afresh at
    // each call, so it follows the data.
    auto contentWidth = [&](int column) {
        return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    };
    // Fitted once the events at hand are done, as the header's own fitting is, and, on a tab not chosen,
    // once the table is shown.
    auto* tabs = part<QTabWidget>(document, "tabView");
    const int graphTab = tabs->currentIndex();
    const int tableTab = tabs->indexOf(part<QWidget>(document, "examinationsTab"));
    QVERIFY(graphTab != tableTab);
    // The table must start out hidden, or the first fitting on being shown would not be tested.
    QVERIFY(!table->isVisible());
    tabs->setCurrentIndex(tableTab);
    // The note, the last column, is left out of the comparison. The others are polled while events
    // run, because the fitting is put off.
    for (int column = 0; column < Model::NoteColumn; ++column)
        QTRY_COMPARE(table->columnWidth(column), contentWidth(column));

    // A stored value wider than any offered, in the current examination, widens its column and the
    // total's at once.
    const BRRecordPtr record = document->patientRecord()->brRecordsArray().at(0);
    // Pushed as a command because typing in the cell accepts only points offered. The undo stack
    // takes ownership of it. The value fits a signed 64-bit integer, whose limit is about 9.2
    // times 10 to the 18th, but is far beyond 32 bits.
    document->undoStack()->push(new BRChangeFieldCommand(document, record, BRField::AirTrapping,
                                                         std::int64_t(5'000'000'000'000'000'000)));
    QCOMPARE(modelOf(document)->index(0, Model::AirTrappingColumn).data().toString(),
             QStringLiteral("5000000000000000000"));
    for (const int column : {int(Model::AirTrappingColumn), int(Model::TotalColumn)}) {
        // Checked without polling: no events run between the push and this line, so the columns
        // must have widened during the push.
        QVERIFY2(table->columnWidth(column) >= contentWidth(column), qPrintable(QString::number(column)));
        // Wider than the heading needs, which shows that the cells and not the heading set the
        // width.
        QVERIFY(table->columnWidth(column) > header->sectionSizeHint(column));
    }

    // Undone, then a row added while the table is hidden: every column fits its cells again as the
    // table comes back, the wide value's narrowed too.
    tabs->setCurrentIndex(graphTab);
    document->undoStack()->undo();
    QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
    // Lets any fitting already waiting come due while the table is still hidden, so the widths
    // checked below have to be right after that as well.
    QCoreApplication::processEvents();
    tabs->setCurrentIndex(tableTab);
    for (int column = 0; column < Model::NoteColumn; ++column)
        QTRY_COMPARE(table->columnWidth(column), contentWidth(column));
}

// Supplies a `main` that creates the application object, which must exist before any widget is
// made, and then runs the tests.
QTEST_MAIN(tst_BRExaminationTable)
#include "tst_BRExaminationTable.moc"
