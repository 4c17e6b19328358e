// The toolkit document base with a small series document: the examination commands synchronise around
// their operation, keep the current examination valid, enable themselves and mark the document edited.
#include "frameworks/loomwork/LoomworkDocument.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Command = LoomworkDocument::Command;

// Examinations are texts (their dates, say "2004"); the exam date field edits the current one. Every
// operation the toolkit calls is logged. Sorting does what a real document does: synchronise, sort,
// show again.
class SeriesDocument : public LoomworkDocument
{
public:
    // Saved as one line joined by commas, so a text must not contain a comma itself. Indices into
    // this list are what currentExam() and lastExam() speak of.
    QStringList exams;
    // Entries of the two synchronise methods carry the current examination at the time of the
    // call, so the log shows both the order of the calls and when the index moved.
    QStringList log;
    // Makes addExamination fail after it has logged its call and before it has changed anything.
    bool throwOnAdd = false;

    QByteArray dataRepresentationOfType(const QString&) override
    {
        return exams.join(QLatin1Char(',')).toUtf8();
    }
    bool loadDataRepresentation(const QByteArray& data, const QString&) override
    {
        // Splitting empty data would give one examination with an empty text, so it is refused as
        // unreadable instead.
        if (data.isEmpty())
            return false;
        exams = QString::fromUtf8(data).split(QLatin1Char(','));
        return true;
    }

    void loadWindowContents(QMainWindow* window) override
    {
        auto* central = new QWidget(window);
        auto* layout = new QVBoxLayout(central);
        // These fields are the base class's members, filled in here. They have to exist before
        // windowControllerDidLoadNib, whose synchronizeFromData writes into examDateField.
        referenceIDField = new QLineEdit(central);
        birthDateField = new QLineEdit(central);
        examDateField = new QLineEdit(central);
        ageField = new QLineEdit(central);
        tabView = new QTabWidget(central);
        for (QWidget* w : std::initializer_list<QWidget*>{referenceIDField, birthDateField, examDateField,
                                                          ageField, tabView})
            layout->addWidget(w);
        window->setCentralWidget(central);
    }

    void windowControllerDidLoadNib(QMainWindow* window) override
    {
        // The base goes first: it has chosen the current examination by the time
        // synchronizeFromData below shows one. An opened file with three examinations therefore
        // logs "fromData 2" and nothing before it.
        LoomworkDocument::windowControllerDidLoadNib(window);
        // Only a new document is empty here, since a loaded one has at least one text. The one
        // examination added makes index 0 valid before it is shown.
        if (exams.isEmpty()) {
            exams = {QStringLiteral("new")};
            setLookUpRequired(true);
        }
        synchronizeFromData();
    }

    // The index of the last examination, not their number: 2 for three of them, and -1 while there
    // are none.
    std::int64_t lastExam() const override { return exams.size() - 1; }
    void addExamination() override
    {
        log << QStringLiteral("add");
        // The failure call does not come back, so the list and the current examination stay as
        // they were.
        if (throwOnAdd)
            AssertionHandler::currentHandler()->handleFailureInMethod(QStringLiteral("addExamination"), this,
                                                                      QStringLiteral("SeriesDocument"), 7,
                                                                      QStringLiteral("no room"));
        exams << QStringLiteral("added");
        // The new examination becomes the current one here, before the command shows the data
        // again: adding to three gives index 3 and the log entry "fromData 3".
        setCurrentExam(lastExam());
    }
    void deleteCurrentExamination() override
    {
        log << QStringLiteral("delete");
        // The index is left alone. After the last of three is deleted it is 2 with only two texts
        // left, and the base brings it back to 1 before it calls synchronizeFromData.
        exams.removeAt(currentExam());
    }
    void synchronizeToData() override
    {
        log << QStringLiteral("toData %1").arg(currentExam());
        // Writes the field into whichever examination is current, so it has to run before the
        // index changes; otherwise the text of one examination would land in another.
        exams[currentExam()] = examDateField->text();
    }
    void synchronizeFromData() override
    {
        log << QStringLiteral("fromData %1").arg(currentExam());
        examDateField->setText(exams.at(currentExam()));
        updateDisplay();
    }
    void updateArrayOrder() override
    {
        log << QStringLiteral("sort");
        // Follows the examination by its text, because its index changes. With "typed", "2002",
        // "2003" and index 0, the text ends up at index 2, which becomes the current one. This
        // relies on the field having been stored already, as the sort command does before it calls
        // here.
        const QString current = exams.at(currentExam());
        synchronizeToData();
        std::stable_sort(exams.begin(), exams.end());
        setCurrentExam(exams.indexOf(current));
        synchronizeFromData();
    }
    // Only what the command passes on matters here, not the toolkit's export itself.
    void doExport(bool interactive) override { log << QStringLiteral("doExport %1").arg(interactive); }
    void autoExport() override { log << QStringLiteral("autoExport"); }
    void doInfo() override { log << QStringLiteral("doInfo"); }

    // Open the base's fields to the tests, which type into them and look at where the focus is.
    QLineEdit* identifier() const { return referenceIDField; }
    QLineEdit* examDate() const { return examDateField; }
};

// Answers the document controller without dialogs, which would wait forever in a test run: unsaved
// changes are dropped, a revert is agreed to and errors are collected as text.
class NoUserInterface : public DocumentUserInterface
{
public:
    QStringList errors;
    SaveChoice askToSaveChanges(QWidget*, const QString&) override { return SaveChoice::DontSave; }
    bool confirmRevert(QWidget*, const QString&) override { return true; }
    void showError(QWidget*, const QString& title, const QString& message, const QString& details) override
    {
        errors << title + QLatin1Char(' ') + message + QLatin1Char(' ') + details;
    }
};

// Translates every text of one context to a marked form, to show which context a text is looked up in.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "LoomworkDocument") == 0)
            return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
        // A null text tells Qt that this translator has nothing, so the text of any other context
        // shows as it is written in the source.
        return {};
    }
    // A translator with no file loaded counts as empty by default, which would tell Qt that it has
    // nothing to offer.
    bool isEmpty() const override { return false; }
};

} // namespace

// Every test gets a folder, a controller and a user interface of its own. Failures of commands are
// gathered in m_failures, and cleanup insists that the list is empty, so a test that provokes a
// failure has to check and clear it.
class TestLoomworkDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandsSynchroniseAroundTheirOperation_data();
    void commandsSynchroniseAroundTheirOperation();
    void commandEnablingFollowsTheSeries_data();
    void commandEnablingFollowsTheSeries();
    void onlyExaminationIsNeverDeleted();
    void newDocumentFocusesIdentifier();
    void openedDocumentStartsOnItsLastExamination();
    void savingAndRevertingSynchronise();
    void typingInCommonFieldsMarksEdited();
    void commandsAreInTheWindowWithDistinctShortcuts();
    void failingCommandIsReportedAndChangesNothingMore();
    void toolkitTextsUseTheToolkitContext();

private:
    SeriesDocument* openSeries(const QStringList& exams, std::int64_t current);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    // Not owned: the controller holds the interface, so the pointer is good only from init until
    // cleanup resets the controller.
    NoUserInterface* m_ui = nullptr;
    QStringList m_failures;
};

void TestLoomworkDocument::initTestCase()
{
    // Moves Qt's standard locations to test folders, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // Qt derives settings and data locations from these names, so they are set before the defaults
    // are first used.
    QCoreApplication::setOrganizationName(QStringLiteral("PelionTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_LoomworkDocument"));
    // The key is the one that init names when it registers the document type; its value matches
    // the ".ser" files that openSeries writes.
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("Series Extension"), QStringLiteral("ser")}});
    // Installed once for all the tests. It collects what failed and why instead of showing it, in
    // the form "what reason".
    setFailureReporter([this](QWidget*, const QString& what, const QString& reason) {
        m_failures << what + QLatin1Char(' ') + reason;
    });
}

void TestLoomworkDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_failures.clear();
    m_controller = std::make_unique<DocumentController>();
    auto ui = std::make_unique<NoUserInterface>();
    m_ui = ui.get();
    m_controller->setUserInterface(std::move(ui));
    // This is the only type registered, and its factory makes a SeriesDocument. The static casts
    // in openSeries and in the tests depend on that.
    m_controller->registerDocumentType({QStringLiteral("Series"), QStringLiteral("SeriesDocument"),
                                        [] { return new SeriesDocument; },
                                        QStringLiteral("Series Extension")});
}

void TestLoomworkDocument::cleanup()
{
    m_controller.reset();
    // No event loop runs between the tests, so objects waiting for deleteLater are deleted here.
    // Otherwise they would live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An unexpected failure of a command fails the test it happened in, even when that test looked
    // at something else.
    QCOMPARE(m_failures, QStringList());
}

// A document opened from a file with these examinations, showing the one at `current`.
SeriesDocument* TestLoomworkDocument::openSeries(const QStringList& exams, std::int64_t current)
{
    // Numbered by the documents already open, so a second one in the same test does not overwrite
    // the first one's file: series0.ser, then series1.ser.
    const QString path =
        m_dir->filePath(QStringLiteral("series%1.ser").arg(m_controller->documents().size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(exams.join(QLatin1Char(',')).toUtf8());
    // Closing writes out what is still buffered; the controller reads the file on the next line.
    file.close();
    auto* document = static_cast<SeriesDocument*>(m_controller->openDocumentWithContentsOfFile(path));
    if (!document)
        return nullptr;
    // Only the index is set before the data is shown. A synchronizeToData between the two would
    // store the last examination's text in the one at `current`.
    document->setCurrentExam(current);
    document->synchronizeFromData();
    // Opening and showing have logged calls of their own; a test is to see only those it causes.
    document->log.clear();
    return document;
}

void TestLoomworkDocument::commandsSynchroniseAroundTheirOperation_data()
{
    QTest::addColumn<QStringList>("exams");
    QTest::addColumn<int>("current");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("examsAfter");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<bool>("edited");

    const QStringList abc = {QStringLiteral("2001"), QStringLiteral("2002"), QStringLiteral("2003")};
    // The field of the current examination was edited to "typed" before each command.
    QTest::newRow("add") << abc << 1 << Command::AddExamination
                         << QStringList{"toData 1", "add", "fromData 3"}
                         << QStringList{"2001", "typed", "2003", "added"} << 3 << true;
    // The third examination moves into the gap, so index 1 stays and now means "2003". The typed
    // text goes with the deleted examination.
    QTest::newRow("delete in the middle")
        << abc << 1 << Command::DeleteExamination << QStringList{"toData 1", "delete", "fromData 1"}
        << QStringList{"2001", "2003"} << 1 << true;
    // Index 2 no longer exists after the deletion, so the new last examination, index 1, is shown.
    QTest::newRow("delete the last") << abc << 2 << Command::DeleteExamination
                                     << QStringList{"toData 2", "delete", "fromData 1"}
                                     << QStringList{"2001", "2002"} << 1 << true;
    // The typed text is stored in examination 1 before the move. Going to another examination does
    // not count as an edit.
    QTest::newRow("previous") << abc << 1 << Command::PreviousExamination
                              << QStringList{"toData 1", "fromData 0"} << QStringList{"2001", "typed", "2003"}
                              << 0 << false;
    QTest::newRow("next") << abc << 1 << Command::NextExamination << QStringList{"toData 1", "fromData 2"}
                          << QStringList{"2001", "typed", "2003"} << 2 << false;
    QTest::newRow("note") << abc << 1 << Command::ShowNote << QStringList{"toData 1", "doInfo", "fromData 1"}
                          << QStringList{"2001", "typed", "2003"} << 1 << false;
    // The 1 after doExport is the `interactive` argument: the command asks for the export with its
    // questions.
    QTest::newRow("export") << abc << 0 << Command::Export
                            << QStringList{"toData 0", "doExport 1", "fromData 0"}
                            << QStringList{"typed", "2002", "2003"} << 0 << false;
    QTest::newRow("export both") << abc << 0 << Command::ExportBothGraphs
                                 << QStringList{"toData 0", "autoExport", "fromData 0"}
                                 << QStringList{"typed", "2002", "2003"} << 0 << false;
    // "typed" sorts after the years, so the current examination moves to the end.
    QTest::newRow("sort that moves") << abc << 0 << Command::SortByDate
                                     << QStringList{"toData 0", "sort", "toData 0", "fromData 2",
                                                    "fromData 2"}
                                     << QStringList{"2002", "2003", "typed"} << 2 << true;
    // "typed" is already at the end, so the sort changes no position and the document is not
    // marked edited. The doubled entries come from two layers: the command synchronises around the
    // operation, and updateArrayOrder does so once more inside it.
    QTest::newRow("sort in order") << QStringList{"2001", "2002", "2003"} << 2 << Command::SortByDate
                                   << QStringList{"toData 2", "sort", "toData 2", "fromData 2", "fromData 2"}
                                   << QStringList{"2001", "2002", "typed"} << 2 << false;
}

void TestLoomworkDocument::commandsSynchroniseAroundTheirOperation()
{
    QFETCH(QStringList, exams);
    QFETCH(int, current);
    QFETCH(Command, command);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, examsAfter);
    QFETCH(int, currentAfter);
    QFETCH(bool, edited);
    SeriesDocument* document = openSeries(exams, current);
    QVERIFY(document);
    // Set by the program, not typed, so it does not mark the document edited. What
    // isDocumentEdited says afterwards is the work of the command alone.
    document->examDate()->setText(QStringLiteral("typed"));

    // Through the action, as a menu item or a window button triggers it.
    document->commandAction(command)->trigger();
    QCOMPARE(document->log, calls);
    QCOMPARE(document->exams, examsAfter);
    QCOMPARE(document->currentExam(), currentAfter);
    // The field must show the examination that is current now, not keep the text it had before the
    // command.
    QCOMPARE(document->examDate()->text(), examsAfter.at(currentAfter));
    QCOMPARE(document->isDocumentEdited(), edited);
}

void TestLoomworkDocument::commandEnablingFollowsTheSeries_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("canDelete");
    QTest::addColumn<bool>("canGoBack");
    QTest::addColumn<bool>("canGoOn");
    // Deleting needs a second examination, going back an index above 0, and going on an index
    // below the last. With one examination the index is both 0 and the last, so all three are off.
    QTest::newRow("one") << 1 << 0 << false << false << false;
    QTest::newRow("first of two") << 2 << 0 << true << false << true;
    QTest::newRow("last of two") << 2 << 1 << true << true << false;
    QTest::newRow("middle of three") << 3 << 1 << true << true << true;
}

void TestLoomworkDocument::commandEnablingFollowsTheSeries()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, canDelete);
    QFETCH(bool, canGoBack);
    QFETCH(bool, canGoOn);
    QStringList exams;
    for (int i = 0; i < count; ++i)
        exams << QString::number(2000 + i);
    SeriesDocument* document = openSeries(exams, current);
    QVERIFY(document);
    // No command has been triggered yet: the states have to be right from opening the document and
    // showing the examination at `current`.
    QCOMPARE(document->commandAction(Command::DeleteExamination)->isEnabled(), canDelete);
    QCOMPARE(document->commandAction(Command::PreviousExamination)->isEnabled(), canGoBack);
    QCOMPARE(document->commandAction(Command::NextExamination)->isEnabled(), canGoOn);
    QVERIFY(document->commandAction(Command::AddExamination)->isEnabled());
}

void TestLoomworkDocument::onlyExaminationIsNeverDeleted()
{
    auto* document = static_cast<SeriesDocument*>(m_controller->newDocument());
    QVERIFY(document);
    QVERIFY(!document->commandAction(Command::DeleteExamination)->isEnabled());
    // Called directly, as a button that was not disabled would.
    QVERIFY(document->performCommand(Command::DeleteExamination));
    // The call reports success although nothing was deleted. Refusing to delete the only
    // examination is not a failure, and the subclass's operation is not even reached.
    QCOMPARE(document->exams.size(), 1);
    QVERIFY(!document->log.contains(QStringLiteral("delete")));
    QVERIFY(!document->isDocumentEdited());

    // With a second examination the command comes on. Deleting the added one, at index 1, leads
    // back to index 0 and switches the command off again.
    document->commandAction(Command::AddExamination)->trigger();
    QVERIFY(document->commandAction(Command::DeleteExamination)->isEnabled());
    document->commandAction(Command::DeleteExamination)->trigger();
    QCOMPARE(document->exams.size(), 1);
    QCOMPARE(document->currentExam(), 0);
    QVERIFY(!document->commandAction(Command::DeleteExamination)->isEnabled());
}

void TestLoomworkDocument::newDocumentFocusesIdentifier()
{
    auto* document = static_cast<SeriesDocument*>(m_controller->newDocument());
    QVERIFY(document);
    QVERIFY(document->lookUpRequired());
    QCOMPARE(document->currentExam(), 0);
    // The window's own focus widget is asked for, which is known even while the window is not the
    // active one.
    QCOMPARE(document->window()->focusWidget(), document->identifier());

    // The contrast: a document from a file already has its data, so it neither asks for a look-up
    // nor puts the focus on the identifier.
    SeriesDocument* opened = openSeries({QStringLiteral("2001")}, 0);
    QVERIFY(opened);
    QVERIFY(!opened->lookUpRequired());
    QVERIFY(opened->window()->focusWidget() != opened->identifier());
}

void TestLoomworkDocument::openedDocumentStartsOnItsLastExamination()
{
    // Written and opened by hand, because openSeries would choose the examination itself and clear
    // the log that is checked here.
    const QString path = m_dir->filePath(QStringLiteral("three.ser"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("2001,2002,2003");
    file.close();
    auto* document = static_cast<SeriesDocument*>(m_controller->openDocumentWithContentsOfFile(path));
    QVERIFY(document);
    // The subclass's own synchronizeFromData in its window set-up already saw the last examination.
    QCOMPARE(document->log, QStringList{QStringLiteral("fromData 2")});
    QCOMPARE(document->currentExam(), 2);
    QCOMPARE(document->examDate()->text(), QStringLiteral("2003"));
}

void TestLoomworkDocument::savingAndRevertingSynchronise()
{
    SeriesDocument* document = openSeries({QStringLiteral("2001"), QStringLiteral("2002")}, 0);
    QVERIFY(document);
    const QString path = document->fileName();
    // The key goes in at the end of the shown text, so "2001" becomes "20019". Nothing here stores
    // the field; saving has to do that.
    QTest::keyClicks(document->examDate(), QStringLiteral("9"));
    QVERIFY(document->isDocumentEdited());
    QVERIFY(m_controller->saveDocument(document));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("20019,2002"));
    file.close();

    // Revert shows the file's latest examination again.
    document->commandAction(Command::AddExamination)->trigger();
    // The third examination exists only in memory, so the revert has to drop it and bring the
    // index back from 2 to 1.
    QCOMPARE(document->exams.size(), 3);
    QVERIFY(m_controller->revertDocumentToSaved(document));
    QCOMPARE(document->exams, (QStringList{QStringLiteral("20019"), QStringLiteral("2002")}));
    QCOMPARE(document->currentExam(), 1);
    QCOMPARE(document->examDate()->text(), QStringLiteral("2002"));
    QVERIFY(!document->isDocumentEdited());
    // The commands follow the reloaded series too: index 1 is the last of two.
    QVERIFY(!document->commandAction(Command::NextExamination)->isEnabled());
}

void TestLoomworkDocument::typingInCommonFieldsMarksEdited()
{
    auto* document = static_cast<SeriesDocument*>(m_controller->newDocument());
    QVERIFY(document);
    // Qt sends textEdited for keystrokes but not for setText. Values that the program shows
    // therefore leave the document unedited, while the typed letter below marks it.
    document->identifier()->setText(QStringLiteral("shown by the program"));
    QVERIFY(!document->isDocumentEdited());
    QTest::keyClicks(document->identifier(), QStringLiteral("A"));
    QVERIFY(document->isDocumentEdited());
    QVERIFY(document->window()->isWindowModified());
}

void TestLoomworkDocument::commandsAreInTheWindowWithDistinctShortcuts()
{
    auto* document = static_cast<SeriesDocument*>(m_controller->newDocument());
    QVERIFY(document);
    QList<QAction*> menuActions;
    for (QAction* menu : document->window()->menuBar()->actions()) {
        // An entry of the menu bar without a menu gives null here. Only the entries directly in
        // each menu are gathered, not those of submenus.
        if (menu->menu())
            menuActions << menu->menu()->actions();
    }
    QSet<QKeySequence> shortcuts;
    for (QAction* action : std::as_const(menuActions)) {
        for (const QKeySequence& shortcut : action->shortcuts()) {
            // Two actions in one window with the same shortcut are ambiguous to Qt, and pressing
            // it would trigger neither.
            QVERIFY2(!shortcuts.contains(shortcut), qPrintable(shortcut.toString()));
            shortcuts.insert(shortcut);
        }
    }
    // Shows that the document commands were gathered along with the examination commands, so a
    // clash between the two groups would have been found.
    QVERIFY(shortcuts.contains(QKeySequence(QStringLiteral("Ctrl+S"))));
    // Goes through the enum's own list, so a command added later is checked as well. The value is
    // looked up for each position because the two need not be equal.
    const auto commands = QMetaEnum::fromType<Command>();
    for (int i = 0; i < commands.keyCount(); ++i) {
        QAction* action = document->commandAction(Command(commands.value(i)));
        QVERIFY2(menuActions.contains(action), commands.key(i));
        QVERIFY2(!action->shortcut().isEmpty(), commands.key(i));
    }
}

void TestLoomworkDocument::failingCommandIsReportedAndChangesNothingMore()
{
    SeriesDocument* document = openSeries({QStringLiteral("2001")}, 0);
    QVERIFY(document);
    document->throwOnAdd = true;
    // The failure comes back as false; the exception does not leave performCommand.
    QVERIFY(!document->performCommand(Command::AddExamination));
    // The command stops at the failed operation: no "fromData" follows, so the data is not shown
    // again and the document is not marked edited.
    QCOMPARE(document->log, (QStringList{QStringLiteral("toData 0"), QStringLiteral("add")}));
    QCOMPARE(document->exams.size(), 1);
    QVERIFY(!document->isDocumentEdited());
    QCOMPARE(m_failures.size(), 1);
    // The report names the command by its menu text without the ampersand, followed by the reason
    // given by the failed operation.
    QVERIFY2(m_failures.first().contains(QStringLiteral("Add Examination")), qPrintable(m_failures.first()));
    QVERIFY2(m_failures.first().contains(QStringLiteral("no room")), qPrintable(m_failures.first()));
    // This failure was expected; left in the list, it would fail the check in cleanup.
    m_failures.clear();
}

void TestLoomworkDocument::toolkitTextsUseTheToolkitContext()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The actions get their texts while the document is constructed, so the translator is needed
    // only around this line. It is removed before the checks, and the texts keep their marks.
    SeriesDocument document;
    QCoreApplication::removeTranslator(&translator);
    // The angle brackets appear only for the context "LoomworkDocument". A look-up under the
    // subclass's name would give the plain text, and the toolkit's translations would be missed.
    QCOMPARE(document.commandAction(Command::AddExamination)->text(), QStringLiteral("<&Add Examination>"));
    QCOMPARE(document.commandAction(Command::SortByDate)->text(), QStringLiteral("<&Sort by Date>"));
}

QTEST_MAIN(TestLoomworkDocument)
#include "tst_LoomworkDocument.moc"
