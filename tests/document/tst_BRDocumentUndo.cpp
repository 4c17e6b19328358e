// Undo and the Edit menu of the document window: one named step per committed change, undo shows the
// examination that was current, the edited marker follows the stack's clean state, opening and
// reverting start afresh; Cut, Copy, Paste and Select All act on the focused field.
#include "platform/core/DateFormatter.h"
#include "tests/support/DocumentTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace DocumentTestSupport;

namespace {

// What happens between two runs of typing in the note.
enum class Between
{
    Nothing,
    Saving,
    Undoing,
    OtherExamination,
};

// The ways of changing a document that eachChangeIsOneNamedStep runs through; its switch turns
// each value into the user action.
enum class Change
{
    AirTrapping,
    GeneralSeverity,
    Identifier,
    BirthDate,
    ExamDate,
    Note,
    AddExamination,
    DeleteExamination,
    SortByDate,
};

// Drops the mnemonic markers, so that a text such as "&Undo" compares equal to "Undo" wherever the
// marker stands.
QString plain(const QString& text)
{
    return QString(text).remove(QLatin1Char('&'));
}

// Three examinations a year apart (2001, 2002, 2003), the middle one current.
BRDocument* threeExaminations(Fixture& fixture)
{
    BRDocument* document = fixture.newDocument();
    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(2000, 1, 1));
    patient.brRecordsArray().first()->setExamDate(localDate(2001, 1, 1));
    for (int year : {2002, 2003}) {
        // Adding by this call, not by the menu command, leaves no undo step: the tests start from
        // an empty stack and a disabled Undo.
        document->addExamination();
        patient.brRecordsArray().last()->setExamDate(localDate(year, 1, 1));
    }
    // The dates were set on the records directly, so the window and the age axis have to be
    // brought up to date by hand after the middle examination is selected.
    document->setCurrentExam(1);
    document->synchronizeFromData();
    document->setXAxisForData();
    return document;
}

} // namespace

// Lets the test tables carry the enum as a column type. The macro has to stand at global scope, so
// it cannot sit beside the enum in the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Between)

class tst_BRDocumentUndo : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points the standard locations at separate test directories, so a run does not
    // touch the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void eachChangeIsOneNamedStep_data();
    void eachChangeIsOneNamedStep();
    void noteTypingRunIsOneStep_data();
    void noteTypingRunIsOneStep();
    void editedMarkerFollowsTheCleanState();
    void openingAndRevertingStartAfresh();
    void fieldTypingIsUndoneByTheField();
    void editMenuActsOnTheFocusedField();
};

void tst_BRDocumentUndo::eachChangeIsOneNamedStep_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::newRow("pop-up") << Change::AirTrapping << "Change Air Trapping";
    QTest::newRow("another pop-up") << Change::GeneralSeverity << "Change General Severity";
    QTest::newRow("identifier") << Change::Identifier << "Change Identifier";
    QTest::newRow("birth date") << Change::BirthDate << "Change Birth Date";
    QTest::newRow("exam date, re-sorting") << Change::ExamDate << "Change Exam Date";
    QTest::newRow("note") << Change::Note << "Typing in Note";
    QTest::newRow("add") << Change::AddExamination << "Add Examination";
    QTest::newRow("delete") << Change::DeleteExamination << "Delete Examination";
    QTest::newRow("sort") << Change::SortByDate << "Sort by Date";
}

void tst_BRDocumentUndo::eachChangeIsOneNamedStep()
{
    QFETCH(Change, change);
    QFETCH(QString, name);
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    PatientRecord& patient = *document->patientRecord();
    // Holds on to the record itself, not its index, because re-sorting, adding and deleting move
    // the indexes. The check after Undo compares this pointer.
    const BRRecordPtr current = patient.brRecordsArray().at(1);
    if (change == Change::SortByDate) {
        // Out of order, as a file may be stored.
        current->setExamDate(localDate(2004, 1, 1));
        // The order is now 2001, 2004, 2003, so that sorting has something to do. The window is
        // refreshed so that its date field agrees with the record before the baseline is taken.
        document->synchronizeFromData();
    }
    // The serialised document is the yardstick: Undo must give back exactly these bytes, and Redo
    // exactly those taken after the change.
    const QByteArray before = document->dataRepresentationOfType(document->fileType());
    QAction* undo = document->editAction(BRDocument::EditCommand::Undo);
    QAction* redo = document->editAction(BRDocument::EditCommand::Redo);
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled());

    switch (change) {
    case Change::AirTrapping:
        choose(document->airTrappingPopUp, "3");
        break;
    case Change::GeneralSeverity:
        choose(document->generalSeverityPopUp, "4");
        break;
    case Change::Identifier:
        typeIntoField(field(document, "referenceIDField"), "CF-042");
        break;
    case Change::BirthDate:
        typeIntoField(field(document, "birthDateField"), "6/1/1990");
        break;
    case Change::ExamDate:
        // Moves the middle examination behind the one of 2003. The date change and the re-sorting
        // it causes must still count as one step.
        typeIntoField(field(document, "examDateField"), "1/1/2009");
        break;
    case Change::Note:
        document->noteText->setFocus();
        QTest::keyClicks(document->noteText, "right lower lobe");
        break;
    case Change::AddExamination:
        document->commandAction(LoomworkDocument::Command::AddExamination)->trigger();
        break;
    case Change::DeleteExamination:
        document->commandAction(LoomworkDocument::Command::DeleteExamination)->trigger();
        break;
    case Change::SortByDate:
        document->commandAction(LoomworkDocument::Command::SortByDate)->trigger();
        break;
    }
    const QByteArray after = document->dataRepresentationOfType(document->fileType());
    // Shows that the action really changed the document; without it a control that did nothing
    // could not be told from a perfect Undo.
    QVERIFY(after != before);
    QCOMPARE(document->undoStack()->count(), 1);
    QVERIFY(document->isDocumentEdited());
    QVERIFY(undo->isEnabled());
    QCOMPARE(plain(undo->text()), QStringLiteral("Undo ") + name);

    // Looking at another examination first: undoing comes back to the one that was current.
    document->setCurrentExam(0);
    // Puts the window on another examination, so the checks below can tell whether Undo itself
    // selects the changed one again.
    document->synchronizeFromData();
    undo->trigger();
    QCOMPARE(document->dataRepresentationOfType(document->fileType()), before);
    // Compares pointers, so undoing a deletion must put the same record object back in the list,
    // not an equal copy.
    QCOMPARE(patient.brRecordsArray().at(document->currentExam()), current);
    QCOMPARE(field(document, "examDateField")->text(),
             DateFormatter::createShortStyle()->stringFromDate(*current->examDate()));
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(!document->window()->isWindowModified());
    QCOMPARE(plain(redo->text()), QStringLiteral("Redo ") + name);

    redo->trigger();
    // Byte equality also covers the added examination: Redo has to bring back the one first added,
    // with its date, and not make another at a later moment.
    QCOMPARE(document->dataRepresentationOfType(document->fileType()), after);
    QVERIFY(document->isDocumentEdited());
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentUndo::noteTypingRunIsOneStep_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<Between>("between");
    QTest::addColumn<QString>("second"); // "\b" is a backspace
    // Both the number of steps on the stack and the position in it after the second run of typing.
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("note");         // the examination's note at the end
    QTest::addColumn<QString>("afterOneUndo"); // its note after one Undo

    QTest::newRow("one run") << "right " << Between::Nothing << "lower lobe" << 1 << "right lower lobe"
                             << "";
    // A run that ends where it began leaves no step at all, so the document counts as unedited
    // again.
    QTest::newRow("typed away again") << "a" << Between::Nothing << "\b" << 0 << ""
                                      << "";
    // Saving closes the run. Were the later typing merged into the saved step, Undo could no
    // longer stop at "right ", the saved text.
    QTest::newRow("saved between: two steps") << "right " << Between::Saving << "lobe" << 2 << "right lobe"
                                              << "right ";
    // The undone step is dropped when typing starts again, so the count is 1 and not 2.
    QTest::newRow("undone between: the new run alone")
        << "right " << Between::Undoing << "left" << 1 << "left"
        << "";
    // The second run goes into the third examination's note, which was empty. Undoing it leaves
    // the step for the second examination's "right" on the stack.
    QTest::newRow("another examination's note between")
        << "right" << Between::OtherExamination << "left" << 2 << "left"
        << "";
}

void tst_BRDocumentUndo::noteTypingRunIsOneStep()
{
    QFETCH(QString, first);
    QFETCH(Between, between);
    QFETCH(QString, second);
    QFETCH(int, steps);
    QFETCH(QString, note);
    QFETCH(QString, afterOneUndo);

    QTemporaryDir dir;
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    PatientRecord& patient = *document->patientRecord();
    // Sets the focus each time and turns the table's "\b" into a real Backspace key press, while
    // other text is typed key by key.
    auto type = [&](const QString& text) {
        document->noteText->setFocus();
        if (text == QLatin1String("\b"))
            QTest::keyClick(document->noteText, Qt::Key_Backspace);
        else
            QTest::keyClicks(document->noteText, text);
    };
    type(first);
    // Every key reaches the record at once: nothing typed waits in the window.
    QCOMPARE(patient.brRecordsArray().at(1)->note(), std::optional<QString>(first));
    switch (between) {
    case Between::Nothing:
        break;
    case Between::Saving:
        QVERIFY(fixture.controller.saveDocumentToFile(document, dir.filePath(QStringLiteral("n.pelion"))));
        break;
    case Between::Undoing:
        document->editAction(BRDocument::EditCommand::Undo)->trigger();
        // The undone note is an empty string that is present, as it was before the typing, and not
        // an absent note.
        QCOMPARE(patient.brRecordsArray().at(1)->note(), std::optional<QString>(QString()));
        break;
    case Between::OtherExamination:
        document->setCurrentExam(2);
        document->synchronizeFromData();
        break;
    }
    type(second);
    // Looked up only after the switch, because the examination typed into is at index 2 in the
    // OtherExamination case and at index 1 otherwise.
    const BRRecordPtr typedIn = patient.brRecordsArray().at(document->currentExam());
    QCOMPARE(typedIn->note(), std::optional<QString>(note));
    QCOMPARE(document->undoStack()->count(), steps);
    // Index and count agree when no undone step is left waiting ahead for Redo.
    QCOMPARE(document->undoStack()->index(), steps);
    QCOMPARE(document->isDocumentEdited(), steps > 0);
    // With an empty stack there is no document step for the Undo and Redo checks below.
    if (steps == 0)
        return;

    document->editAction(BRDocument::EditCommand::Undo)->trigger();
    QCOMPARE(typedIn->note(), std::optional<QString>(afterOneUndo));
    // One Undo goes back to the state saved or opened, unless another examination's typing is left.
    QCOMPARE(document->isDocumentEdited(), between == Between::OtherExamination);
    document->editAction(BRDocument::EditCommand::Redo)->trigger();
    QCOMPARE(typedIn->note(), std::optional<QString>(note));
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentUndo::editedMarkerFollowsTheCleanState()
{
    QTemporaryDir dir;
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    // Gives the document a file, so the plain save further down has somewhere to write.
    QVERIFY(fixture.controller.saveDocumentToFile(document, dir.filePath(QStringLiteral("a.pelion"))));
    choose(document->airTrappingPopUp, "1");
    // Makes the position after the first step the clean one. The next choice moves the stack to
    // position 2, away from it.
    QVERIFY(fixture.controller.saveDocument(document));
    QVERIFY(!document->window()->isWindowModified());
    choose(document->linearMarkingsPopUp, "2");
    QVERIFY(document->window()->isWindowModified());

    QUndoStack* stack = document->undoStack();
    QAction* undo = document->editAction(BRDocument::EditCommand::Undo);
    undo->trigger();
    // Back at what was saved.
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(!document->window()->isWindowModified());
    // Goes from position 1 to 0, past the clean position: both scores are 0 again, which is not
    // what the file holds.
    undo->trigger();
    // Before what was saved is a change again.
    QVERIFY(document->isDocumentEdited());
    QCOMPARE(document->patientRecord()->brRecordsArray().at(1)->airTrapping(), 0);
    QCOMPARE(document->patientRecord()->brRecordsArray().at(1)->linearMarkings(), 0);
    document->editAction(BRDocument::EditCommand::Redo)->trigger();
    QVERIFY(!document->isDocumentEdited());
    // Undo and Redo move only the position in the stack; both steps are still there.
    QCOMPARE(stack->count(), 2);

    // A change after undoing drops the steps undone; the close question follows the same state.
    undo->trigger();
    choose(document->largeLesionsPopUp, "3");
    // The stack was at position 0 with two steps ahead, and the new choice replaces both. The
    // position is 1 again, as when saved, but the saved step is gone, so the document stays
    // edited.
    QCOMPARE(stack->count(), 1);
    QVERIFY(!stack->canRedo());
    QVERIFY(document->isDocumentEdited());
}

void tst_BRDocumentUndo::openingAndRevertingStartAfresh()
{
    QTemporaryDir dir;
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    const QString path = dir.filePath(QStringLiteral("b.pelion"));
    QVERIFY(fixture.controller.saveDocumentToFile(document, path));
    choose(document->airTrappingPopUp, "3");
    document->commandAction(LoomworkDocument::Command::DeleteExamination)->trigger();
    // Two steps, a score and a deletion, give the revert something to discard.
    QCOMPARE(document->undoStack()->count(), 2);

    QVERIFY(fixture.controller.revertDocumentToSaved(document));
    QCOMPARE(document->undoStack()->count(), 0);
    QVERIFY(!document->editAction(BRDocument::EditCommand::Undo)->isEnabled());
    QVERIFY(!document->isDocumentEdited());
    // The last index is 2 again, so the deleted examination has come back from the file.
    QCOMPARE(document->lastExam(), 2);

    QVERIFY(fixture.controller.closeDocument(document));
    // Reopening the same path after closing checks a document filled by reading alone, with no
    // steps made in it.
    BRDocument* opened = fixture.open(path);
    QVERIFY(opened);
    QCOMPARE(opened->undoStack()->count(), 0);
    QVERIFY(!opened->isDocumentEdited());
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentUndo::fieldTypingIsUndoneByTheField()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    document->window()->activateWindow();
    // Keyboard focus, and with it the field that the Edit actions work on, depends on the window
    // being active, which may take a few turns of the event loop.
    QTRY_VERIFY(document->window()->isActiveWindow());
    QLineEdit* identifier = field(document, "referenceIDField");
    typeIntoField(identifier, "CF-1");
    QCOMPARE(document->undoStack()->count(), 1);

    // Typing not yet committed: Undo takes it back in the field, the document's steps stay.
    QTest::keyClicks(identifier, "23");
    QCOMPARE(identifier->text(), QStringLiteral("CF-123"));
    QAction* undo = document->editAction(BRDocument::EditCommand::Undo);
    // The document's own action, yet it goes to the focused field first: the text falls back from
    // CF-123 to CF-1 while the stack stays at position 1.
    undo->trigger();
    QCOMPARE(identifier->text(), QStringLiteral("CF-1"));
    QCOMPARE(document->undoStack()->count(), 1);
    QCOMPARE(document->undoStack()->index(), 1);

    // Committed, the field has nothing of its own: Ctrl+Z in it is the document's Undo.
    QTest::keyClick(identifier, Qt::Key_Return);
    // The commit has to clear the field's modified flag, since the text it holds now belongs to
    // the document.
    QVERIFY(!identifier->isModified());
    // Qt sends ShortcutOverride to the focused widget before it tries shortcuts. Accepting it
    // keeps the key for the widget; leaving it unaccepted lets the menu's Ctrl+Z run.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(identifier, &shortcut);
    QVERIFY(!shortcut.isAccepted());
    // The same action as before now takes back the document step that set CF-1, which empties both
    // field and record.
    undo->trigger();
    QCOMPARE(identifier->text(), QString());
    QCOMPARE(document->patientRecord()->referenceString(), std::optional<QString>(QString()));
    // While the field holds typing, the field takes the key.
    QTest::keyClicks(identifier, "X");
    // A second event object, so the answer is not mixed up with the accepted state left in the
    // first one.
    QKeyEvent typing(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(identifier, &typing);
    QVERIFY(typing.isAccepted());
}

void tst_BRDocumentUndo::editMenuActsOnTheFocusedField()
{
    Fixture fixture;
    BRDocument* document = threeExaminations(fixture);
    QMainWindow* window = document->window();
    QStringList menus;
    for (QAction* menu : window->menuBar()->actions())
        menus << plain(menu->text());
    // Compares only the first three titles, so menus after them do not matter here.
    QCOMPARE(menus.mid(0, 3), (QStringList{"File", "Edit", "Examination"}));

    const QList<QKeySequence> redoKeys = document->editAction(BRDocument::EditCommand::Redo)->shortcuts();
    QVERIFY(
        document->editAction(BRDocument::EditCommand::Undo)->shortcuts().contains(QKeySequence("Ctrl+Z")));
    // Redo has to answer to both key sequences at once, whichever of them the platform prefers.
    QVERIFY(redoKeys.contains(QKeySequence("Ctrl+Shift+Z")));
    QVERIFY(redoKeys.contains(QKeySequence("Ctrl+Y")));

    QLineEdit* identifier = field(document, "referenceIDField");
    typeIntoField(identifier, "CF-77");
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    identifier->setFocus();
    document->editAction(BRDocument::EditCommand::SelectAll)->trigger();
    QCOMPARE(identifier->selectedText(), QStringLiteral("CF-77"));
    document->editAction(BRDocument::EditCommand::Copy)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("CF-77"));

    // Pasted into the note, which takes it as typing: one step.
    document->doInfo();
    // The note lives in a window of its own, so that window must be active before Paste can find
    // the note as the focused widget.
    document->noteWindow->activateWindow();
    QTRY_VERIFY(document->noteWindow->isActiveWindow());
    document->noteText->setFocus();
    document->editAction(BRDocument::EditCommand::Paste)->trigger();
    QCOMPARE(document->noteText->toPlainText(), QStringLiteral("CF-77"));
    QCOMPARE(document->patientRecord()->brRecordsArray().at(1)->note(), std::optional<QString>("CF-77"));
    QCOMPARE(plain(document->editAction(BRDocument::EditCommand::Undo)->text()),
             QStringLiteral("Undo Typing in Note"));

    // Cut from the identifier; the field commits it when editing ends.
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    identifier->setFocus();
    document->editAction(BRDocument::EditCommand::SelectAll)->trigger();
    document->editAction(BRDocument::EditCommand::Cut)->trigger();
    QCOMPARE(identifier->text(), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("CF-77"));
    // Return ends the editing, which carries the emptied field over to the record.
    QTest::keyClick(identifier, Qt::Key_Return);
    QCOMPARE(document->patientRecord()->referenceString(), std::optional<QString>(QString()));
    QVERIFY(fixture.errors.isEmpty());
}

QTEST_MAIN(tst_BRDocumentUndo)
#include "tst_BRDocumentUndo.moc"
