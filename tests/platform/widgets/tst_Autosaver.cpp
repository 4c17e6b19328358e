// Autosave: an edited document gets a recovery copy (in its own file format, outside its own file) at
// each interval in which it changed; the copy goes on save, revert, undo to the saved state and a close
// that discards, and stays when the program ends without closing. At the next start, copies of ended
// processes are offered by identifier and original file: Restore opens them as an edited document that
// still guards its original file, Discard deletes them, Later keeps them for the start after.
#include "SafetyTestSupport.h"
#include "platform/core/RecoveryStore.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Autosaver.h"
#include "platform/widgets/Guarded.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace safety;
using namespace std::chrono_literals;

namespace {

// The contents of every recovery copy under folder.
QList<QByteArray> copiesIn(const QString& folder)
{
    QList<QByteArray> copies;
    // Copies lie in folders below the given one, hence the search through subdirectories. A folder
    // that does not exist gives an empty list.
    QDirIterator it(folder, {QStringLiteral("*.tdoc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies.append(readAll(it.next()));
    return copies;
}

} // namespace

// Each test plays one or more runs of the program. init begins the first; stop and start end it
// and begin the next on the same m_state folder. Only what is on disk in m_dir passes from one run
// to the next, so a recovery has to work from the files alone.
class TestAutosaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editedDocumentGetsACopyUntilItIsClean_data();
    void editedDocumentGetsACopyUntilItIsClean();
    void copyIsRewrittenOnlyWhenTheContentChanged();
    void endedProgramsCopiesAreOffered_data();
    void endedProgramsCopiesAreOffered();
    void restoredDocumentStillGuardsItsFile();

private:
    void start();
    void stop();
    TextDocument* openFile(const QString& name, const QByteArray& content);

    // Replaced for each test, which also deletes the previous test's directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_state;
    std::unique_ptr<DocumentController> m_controller;
    // Declared after the controller because it is given a plain pointer to it: members are
    // destroyed in reverse order, so the autosaver goes first.
    std::unique_ptr<Autosaver> m_autosaver;
    // Owned by the controller, so it is valid only between start and stop. Each start brings a new
    // one with empty lists.
    ScriptedUserInterface* m_ui = nullptr;
};

void TestAutosaver::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // textType names this default instead of an extension, so the value has to be there before a
    // test opens or saves a document.
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("Text Extension"), QStringLiteral("tdoc")}});
    // Turns a reported failure into a test failure. QFAIL returns only from this lambda, so the
    // test function itself goes on to its next check.
    setFailureReporter([](QWidget*, const QString& what, const QString& reason) {
        QFAIL(qPrintable(what + QLatin1Char('|') + reason));
    });
}

void TestAutosaver::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = m_dir->filePath(QStringLiteral("state"));
    start();
}

void TestAutosaver::cleanup()
{
    stop();
}

// One run of the program: a controller with its autosaver.
void TestAutosaver::start()
{
    m_controller = std::make_unique<DocumentController>();
    auto ui = std::make_unique<ScriptedUserInterface>();
    // The pointer is taken before ownership moves to the controller, so tests can still queue
    // answers and read the recorded questions.
    m_ui = ui.get();
    m_controller->setUserInterface(std::move(ui));
    m_controller->registerDocumentType(textType());
    m_autosaver = std::make_unique<Autosaver>(m_controller.get(), std::make_unique<RecoveryStore>(m_state));
    // Far shorter than the 30 second default, so several intervals fit into the waits below.
    m_autosaver->setInterval(50ms);
}

// The program ends without closing its documents (as when it is killed, the copies stay).
void TestAutosaver::stop()
{
    // The autosaver goes before the controller it points to.
    m_autosaver.reset();
    m_controller.reset();
    // Objects given to deleteLater normally wait for an event loop. Sending those events now
    // finishes this run's deletions before another run starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TextDocument* TestAutosaver::openFile(const QString& name, const QByteArray& content)
{
    const QString path = m_dir->filePath(name);
    if (!writeFile(path, content))
        return nullptr;
    // The cast relies on textType being the only registered type. A null result stays null, and
    // the callers check for it.
    return static_cast<TextDocument*>(m_controller->openDocumentWithContentsOfFile(path));
}

// Each value selects a branch of the test; "discard" and "untitled" share the last one and differ
// in how the document was made.
void TestAutosaver::editedDocumentGetsACopyUntilItIsClean_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("save") << "save";
    QTest::newRow("revert") << "revert";
    QTest::newRow("undone to the saved state") << "undo";
    QTest::newRow("close without saving") << "discard";
    QTest::newRow("untitled, close without saving") << "untitled";
}

void TestAutosaver::editedDocumentGetsACopyUntilItIsClean()
{
    QFETCH(QString, ending);
    QCOMPARE(Autosaver::defaultInterval(), 30000ms);
    TextDocument* document = ending == QLatin1String("untitled")
                                 ? static_cast<TextDocument*>(m_controller->newDocument())
                                 : openFile(QStringLiteral("patient.tdoc"), kHeader + "as saved");
    QVERIFY(document);
    const QString path = document->fileName();
    const QDateTime modified = path.isEmpty() ? QDateTime() : QFileInfo(path).lastModified();
    // About four intervals pass without an edit, and an unedited document must not get a copy.
    QTest::qWait(200);
    QVERIFY(copiesIn(m_state).isEmpty());

    document->type(QStringLiteral("typed but not saved"));
    QTRY_COMPARE(copiesIn(m_state), QList<QByteArray>{kHeader + "typed but not saved"});
    // The document's own file is never written by autosave.
    if (!path.isEmpty()) {
        QCOMPARE(readAll(path), kHeader + "as saved");
        // Rewriting the same bytes would pass the comparison above, so the modification time is
        // checked too.
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    if (ending == QLatin1String("save")) {
        QVERIFY(m_controller->saveDocument(document));
    } else if (ending == QLatin1String("revert")) {
        QVERIFY(m_controller->revertDocumentToSaved(document));
    } else if (ending == QLatin1String("undo")) {
        // Takes back the one change that type recorded. The field keeps the typed text, so it is
        // the change count alone that makes the document clean.
        document->updateChangeCount(Document::ChangeUndone);
    } else {
        // The close asks about the unsaved text, and with no answer queued the reply would be
        // Cancel.
        m_ui->saveAnswers = {DocumentUserInterface::SaveChoice::DontSave};
        QVERIFY(m_controller->closeDocument(document));
    }
    // Checked without polling: the copy must be gone when the call returns, not at some later
    // interval.
    QVERIFY(copiesIn(m_state).isEmpty());
    // Nothing is left behind, not even an empty session.
    QVERIFY(QDir(m_state).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestAutosaver::copyIsRewrittenOnlyWhenTheContentChanged()
{
    TextDocument* document = openFile(QStringLiteral("steady.tdoc"), kHeader + "as saved");
    QVERIFY(document);
    document->type(QStringLiteral("first"));
    QTRY_COMPARE(copiesIn(m_state).size(), 1);
    QDirIterator it(m_state, {QStringLiteral("*.tdoc")}, QDir::Files, QDirIterator::Subdirectories);
    // The wait above saw exactly one copy, so there is a file to take. Its path is kept to follow
    // the same file through both edits.
    const QString copy = it.next();
    const QDateTime written = QFileInfo(copy).lastModified();
    // About six intervals pass. The document is still edited, but its content is the same, so the
    // copy must keep its time.
    QTest::qWait(300);
    QCOMPARE(QFileInfo(copy).lastModified(), written);
    document->type(QStringLiteral("second"));
    // Read through the earlier path, so the new content has to replace the old in the same file.
    QTRY_COMPARE(readAll(copy), kHeader + "second");
}

void TestAutosaver::endedProgramsCopiesAreOffered_data()
{
    // The choice travels as an int and is cast back in the test, so the enum itself need not be a
    // test data type.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("untitled");
    QTest::newRow("restore") << int(DocumentUserInterface::RecoveryChoice::Restore) << false;
    QTest::newRow("restore untitled") << int(DocumentUserInterface::RecoveryChoice::Restore) << true;
    QTest::newRow("discard") << int(DocumentUserInterface::RecoveryChoice::Discard) << false;
    QTest::newRow("later") << int(DocumentUserInterface::RecoveryChoice::Later) << false;
}

void TestAutosaver::endedProgramsCopiesAreOffered()
{
    QFETCH(int, choice);
    QFETCH(bool, untitled);
    TextDocument* document = untitled ? static_cast<TextDocument*>(m_controller->newDocument())
                                      : openFile(QStringLiteral("ended.tdoc"), kHeader + "as saved");
    QVERIFY(document);
    const QString path = document->fileName();
    document->type(QStringLiteral("CF-0042 unsaved"));
    // The copy has to be on disk before the run ends, or the next run would have nothing to offer.
    QTRY_COMPARE(copiesIn(m_state).size(), 1);
    stop();

    start();
    const auto answer = DocumentUserInterface::RecoveryChoice(choice);
    // Queued only now because start has just replaced the user interface and its lists.
    m_ui->recoveryAnswers = {answer};
    m_autosaver->offerAbandonedCopies();
    // A single arg call fills both places, so a percent sign in the path is not taken for a
    // marker. A titled document gives its identifier, full path and file name; an untitled one has
    // nothing between the bars.
    QCOMPARE(m_ui->recoveryQuestions, QStringList{QStringLiteral("CF-0042|%1|%2")
                                                      .arg(path, untitled ? QStringLiteral("Untitled")
                                                                          : QStringLiteral("ended.tdoc"))});
    switch (answer) {
    case DocumentUserInterface::RecoveryChoice::Restore: {
        QCOMPARE(m_controller->documents().size(), 1);
        auto* restored = static_cast<TextDocument*>(m_controller->documents().first());
        QCOMPARE(restored->field->text(), QStringLiteral("CF-0042 unsaved"));
        // The restored document carries the name of its original file, not that of the copy, so
        // saving it writes to the original.
        QCOMPARE(restored->fileName(), path);
        QVERIFY(restored->isDocumentEdited());
        QVERIFY(restored->window()->isWindowModified());
        // The copy now belongs to this run: still there, and offered again if this run ends too.
        QCOMPARE(copiesIn(m_state), QList<QByteArray>{kHeader + "CF-0042 unsaved"});
        if (!untitled) {
            // No answer about a changed file is queued, so a needless question would get Cancel
            // and fail this save. Nobody has touched the file since the first run opened it.
            QVERIFY(m_controller->saveDocument(restored));
            QCOMPARE(readAll(path), kHeader + "CF-0042 unsaved");
            QVERIFY(copiesIn(m_state).isEmpty());
        }
        break;
    }
    case DocumentUserInterface::RecoveryChoice::Discard:
        QVERIFY(m_controller->documents().isEmpty());
        QVERIFY(copiesIn(m_state).isEmpty());
        QVERIFY(QDir(m_state).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        break;
    case DocumentUserInterface::RecoveryChoice::Later:
        QVERIFY(m_controller->documents().isEmpty());
        // A third run proves that Later kept the copy. Its question list starts empty, so the size
        // of 1 counts this run's offer alone.
        stop();
        start();
        m_autosaver->offerAbandonedCopies();
        QCOMPARE(m_ui->recoveryQuestions.size(), 1);
        break;
    }
    // Restore was followed by a save, so only that choice may have changed the original file.
    if (!path.isEmpty())
        QCOMPARE(readAll(path), answer == DocumentUserInterface::RecoveryChoice::Restore
                                    ? kHeader + "CF-0042 unsaved"
                                    : kHeader + "as saved");
}

// The other program writes while no run is active. The restored document must therefore compare
// the file with what the first run knew of it; taking the file's state afresh at restore would
// hide the change, and saving would overwrite "theirs".
void TestAutosaver::restoredDocumentStillGuardsItsFile()
{
    TextDocument* document = openFile(QStringLiteral("guarded.tdoc"), kHeader + "as saved");
    QVERIFY(document);
    const QString path = document->fileName();
    document->type(QStringLiteral("mine"));
    QTRY_COMPARE(copiesIn(m_state).size(), 1);
    stop();

    // Between the crash and the restore, another program writes the file.
    QVERIFY(writeFile(path, kHeader + "theirs"));
    start();
    m_ui->recoveryAnswers = {DocumentUserInterface::RecoveryChoice::Restore};
    m_autosaver->offerAbandonedCopies();
    QCOMPARE(m_controller->documents().size(), 1);
    Document* restored = m_controller->documents().first();
    m_ui->changedFileAnswers = {DocumentUserInterface::ChangedFileChoice::Cancel};
    // Cancel has to make the save return false. The recorded question then shows that the refusal
    // came from the check for a changed file and not from another failure.
    QVERIFY(!m_controller->saveDocument(restored));
    QCOMPARE(m_ui->changedFileQuestions, QStringList{QStringLiteral("guarded.tdoc")});
    QCOMPARE(readAll(path), kHeader + "theirs");
}

QTEST_MAIN(TestAutosaver)
#include "tst_Autosaver.moc"
