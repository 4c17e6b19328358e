// The document machinery with a small text document: New/Open/Save/Save As/Revert/Close/Quit, the change
// count and the title, atomic saving, refused files, prompts and failure reports.
#include "platform/core/AssertionHandler.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/RecentDocuments.h"
#include "tests/support/FullFileSystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <stdexcept>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The writer puts these eight bytes in front of the text and the reader demands them, so a test
// can build a readable file as header + "x" and an unreadable one by leaving them out.
const QByteArray header = QByteArrayLiteral("TESTDOC\n");

// One line of text. Its file is a header line and the text; a text containing "THROW" makes the reader
// throw, as a damaged file does in a real document. It logs the calls the machinery makes.
class TextDocument : public Document
{
public:
    // Points at the running test's m_log from init() to cleanup() and is null otherwise, in which
    // case note() drops the event.
    static inline QStringList* log = nullptr;
    // Static because the controller creates the document and sets up its window in one call, so a
    // test has no instance to set a flag on beforehand. init() puts it back to false.
    static inline bool failWindowSetUp = false;

    // The document's own content, kept apart from what the field shows. It goes to the field when
    // the window is set up or after a revert, and comes back from the field in documentWillSave().
    QString text;
    // Null until loadWindowContents() runs; from then on the window owns it, so it must not be
    // used after the window is gone.
    QLineEdit* field = nullptr;
    bool throwOnSave = false;

    QByteArray dataRepresentationOfType(const QString&) override
    {
        // Logged before the possible throw, so a refused save still leaves its "data" entry.
        note(QStringLiteral("data"));
        if (throwOnSave)
            throw std::runtime_error("the content cannot be written");
        // Writes the text member and not the field, so typed text reaches the file only because
        // documentWillSave() has copied it over first.
        return header + text.toUtf8();
    }

    bool loadDataRepresentation(const QByteArray& data, const QString& type) override
    {
        // The type name becomes part of the entry, so opening a file logs "load Text Document",
        // the exact string the tests look for.
        note(QStringLiteral("load ") + type);
        if (!data.startsWith(header))
            return false;
        // Skips the eight header bytes: "TESTDOC\nsaved" gives "saved". The result stays in a
        // local variable until it is accepted, so a refusal or a throw leaves the old text as it
        // was, which the failed rows of the revert test depend on.
        const QString loaded = QString::fromUtf8(data.mid(header.size()));
        if (loaded.contains(QStringLiteral("THROW")))
            throw std::runtime_error("record 3 is cut short");
        text = loaded;
        return true;
    }

    QString windowNibName() const override { return QStringLiteral("TextDocument"); }

    void loadWindowContents(QMainWindow* window) override
    {
        note(QStringLiteral("loadWindowContents"));
        // The field is a child of the window and its central widget, so it is destroyed together
        // with the window.
        field = new QLineEdit(window);
        window->setCentralWidget(field);
    }

    void windowControllerDidLoadNib(QMainWindow* window) override
    {
        Document::windowControllerDidLoadNib(window);
        note(QStringLiteral("windowControllerDidLoadNib"));
        if (failWindowSetUp)
            AssertionHandler::currentHandler()->handleFailureInMethod(
                QStringLiteral("windowControllerDidLoadNib"), this, QStringLiteral("TextDocument"), 12,
                QStringLiteral("Value==Nil"));
        // For an opened file the text is already loaded at this point, and for a new document it
        // is empty. Setting the field does not touch the change count, so a fresh window starts
        // unedited.
        field->setText(text);
    }

    // Typing into the window, as the user would.
    void type(const QString& newText)
    {
        // Changes the field and the change count but not the text member, just as a real edit
        // lives in the window until the next save collects it.
        field->setText(newText);
        updateChangeCount(ChangeDone);
    }

protected:
    void documentWillSave() override
    {
        note(QStringLiteral("willSave"));
        // Collects the edit from the window before the data is asked for. Without a window there
        // is no field, and the text member is kept as it is.
        text = field ? field->text() : text;
    }
    void documentDidRevert() override
    {
        note(QStringLiteral("didRevert"));
        // loadDataRepresentation() has replaced the text member by now; the field still shows the
        // discarded edit until this line.
        field->setText(text);
    }
    void windowWillAppear(QMainWindow*) override { note(QStringLiteral("windowWillAppear")); }

private:
    void note(const QString& event)
    {
        if (log)
            log->append(event);
    }
};

// Answers in place of the user, from queues filled by each test, and records what was asked.
class ScriptedUserInterface : public DocumentUserInterface
{
public:
    // Taken from the front, one per question. With the queue empty the answer is Cancel, so a
    // question the test did not expect keeps the document open and makes the test's checks fail
    // instead of passing unnoticed.
    QList<SaveChoice> saveAnswers;
    // Used up one per dialog. An empty queue yields a null string, which stands for a cancelled
    // dialog.
    QStringList savePaths;
    // Returned in full on each call and not used up, so a test that opens the dialog again must
    // clear it first.
    QStringList openPaths;
    // Filled by the open and the save dialog alike, in the order they were shown, so last() is the
    // most recent dialog of either kind.
    QStringList filters;
    QStringList suggestedPaths;
    QStringList startFolders;
    // Runs parallel to errors: the entry at an index holds the details of the error at the same
    // index.
    QStringList errorDetails;
    bool revertAnswer = true;
    QStringList askedToSave;
    QStringList errors;
    int revertQuestions = 0;

    SaveChoice askToSaveChanges(QWidget*, const QString& displayName) override
    {
        askedToSave.append(displayName);
        return saveAnswers.isEmpty() ? SaveChoice::Cancel : saveAnswers.takeFirst();
    }
    bool confirmRevert(QWidget*, const QString&) override
    {
        ++revertQuestions;
        return revertAnswer;
    }
    QStringList chooseFilesToOpen(QWidget*, const QString& startFolder, const QString& filter) override
    {
        startFolders.append(startFolder);
        filters.append(filter);
        return openPaths;
    }
    QString chooseSaveFileName(QWidget*, const QString& suggested, const QString& filter) override
    {
        suggestedPaths.append(suggested);
        filters.append(filter);
        return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
    }
    void showError(QWidget*, const QString& title, const QString& message, const QString& details) override
    {
        // Title and message share one string with a bar between them. Tests take section 0 for the
        // title and everything from section 1 on for the message.
        errors.append(title + QLatin1Char('|') + message);
        errorDetails.append(details);
    }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, the same as a file of no bytes,
    // so comparing with empty content does not prove that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A failed check leaves this helper only: the test is marked as failed, but the calling
    // function runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

void processDeferredDeletes()
{
    // Objects given to deleteLater() normally go when control returns to the event loop, which
    // does not happen in the middle of a test function. Delivering these events by hand lets a
    // test check right away that documents and windows are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A main interface object whose set-up fails, and one that only counts.
class InterfaceObject : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Counts over all instances, because the objects are made inside a callback and the test keeps
    // no pointers to them. The test sets it to 0 before it starts.
    static inline int awoken = 0;
    bool fail = false;

    // Invokable, so it can be called by name through the meta-object on something known only as a
    // QObject.
    Q_INVOKABLE void awakeFromNib()
    {
        // Counted before the throw, so an object that fails is counted as well.
        ++awoken;
        if (fail)
            throw std::runtime_error("the interface is incomplete");
    }
};

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and, where
// a matching _data() function exists, around each of its rows. Every row therefore starts with an
// empty folder, a new controller and a new scripted user interface.
class TestDocumentController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveAndReopenKeepsContentAndTitle();
    void changeCountDrivesEditedMarker_data();
    void changeCountDrivesEditedMarker();
    void untitledDocumentsAreNumbered();
    void openedDocumentLoadsBeforeItsWindow();
    void failedSaveKeepsOldFileAndEditedState_data();
    void failedSaveKeepsOldFileAndEditedState();
    void saveAsOntoAFileOpenElsewhereIsRefused();
    void saveRemovesTheLeftoversOfAKilledSave();
    void refusedFileOpensNoWindow_data();
    void refusedFileOpensNoWindow();
    void sameFileOpenedTwiceComesToFront();
    void closeAsksAboutUnsavedChanges_data();
    void closeAsksAboutUnsavedChanges();
    void quitAsksForEachEditedDocument_data();
    void quitAsksForEachEditedDocument();
    void revertReplacesContentOnlyWhenFileReads_data();
    void revertReplacesContentOnlyWhenFileReads();
    void failingWindowSetUpIsReportedAndOpensNothing();
    void guardedReportsExceptions();
    void recentDocumentsListExistingFilesNewestFirst();
    void fileMenuOffersTheCommandsAndRecentFiles();
    void dialogsFollowTheExtensionDefault();
    void dialogsStartInTheDocumentsFolderOrTheLastUsed();
    void newWindowsCascadeOnScreen();
    void startUpOpensNamedFilesOrOneNewDocument();
    void failingMainInterfaceIsReportedAndStartUpGoesOn();

private:
    TextDocument* newTextDocument();
    TextDocument* savedDocument(const QString& name, const QString& text);

    // Declared before the controller, so it is destroyed after it and the folder outlives the
    // documents that have files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    // Borrowed: the controller owns the object once init() has handed it over. It dangles after
    // m_controller is reset, so tests that do that use a scripted interface of their own.
    ScriptedUserInterface* m_ui = nullptr;
    QStringList m_log;
    // Each entry is "what|reason". cleanup() demands an empty list, so a test that provokes
    // failures must check them and then clear it.
    QStringList m_failures;
};

void TestDocumentController::initTestCase()
{
    // Moves the standard locations to Qt's test directories, so a run does not mix with the files
    // of the user's own programs.
    QStandardPaths::setTestModeEnabled(true);
    // These names decide which settings file is used, so they are set before anything reads or
    // writes settings; the test of recent documents builds its file name from the same two values.
    QCoreApplication::setOrganizationName(QStringLiteral("PelionTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_DocumentController"));
    // A registered default applies only as long as no value is stored under the same key. Here
    // "Text Extension" stands for "tdoc" until a test stores something else.
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("Text Extension"), QStringLiteral("tdoc")}});
    // Collects failures in a list in place of showing them, since a dialog would wait for a user
    // who is not there. Installed once, it serves all tests, which is why it captures the test
    // object.
    setFailureReporter([this](QWidget*, const QString& what, const QString& reason) {
        m_failures.append(what + QLatin1Char('|') + reason);
    });
}

void TestDocumentController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_log.clear();
    m_failures.clear();
    TextDocument::log = &m_log;
    TextDocument::failWindowSetUp = false;
    m_controller = std::make_unique<DocumentController>();
    auto ui = std::make_unique<ScriptedUserInterface>();
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
    m_ui = ui.get();
    m_controller->setUserInterface(std::move(ui));
    // The last member is the name of a user default and not the extension itself, so the extension
    // can change while the program runs.
    m_controller->registerDocumentType(
        DocumentType{QStringLiteral("Text Document"), QStringLiteral("TextDocument"),
                     [] { return new TextDocument; }, QStringLiteral("Text Extension")});
    // The list is kept in a settings file and would otherwise carry entries over from the test
    // before.
    m_controller->recentDocuments().clear();
}

void TestDocumentController::cleanup()
{
    // The order matters: the controller goes first, then whatever it left for deferred deletion,
    // and only then is the log detached. The failures are compared last, so one reported during
    // this clean-up counts too.
    m_controller.reset();
    processDeferredDeletes();
    TextDocument::log = nullptr;
    QCOMPARE(m_failures, QStringList());
}

TextDocument* TestDocumentController::newTextDocument()
{
    // The cast holds because the factory registered in init() makes nothing but TextDocument
    // objects. A null result stays null, which the callers check.
    return static_cast<TextDocument*>(m_controller->newDocument());
}

TextDocument* TestDocumentController::savedDocument(const QString& name, const QString& text)
{
    TextDocument* document = newTextDocument();
    if (!document)
        return nullptr;
    // Brings the document into a known state: text typed, path queued, saved. Afterwards it is
    // unedited and the path queue is empty again, but the save dialog has left one entry each in
    // suggestedPaths and filters.
    document->type(text);
    m_ui->savePaths = {m_dir->filePath(name)};
    if (!m_controller->saveDocument(document))
        return nullptr;
    return document;
}

void TestDocumentController::saveAndReopenKeepsContentAndTitle()
{
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    QVERIFY(document->window()->isVisible());
    // Qt replaces "[*]" with its modified marker when it draws the title; windowTitle() returns
    // the text with the placeholder still in it.
    QCOMPARE(document->window()->windowTitle(), QStringLiteral("Untitled[*]"));
    document->type(QStringLiteral("cough since May"));
    QVERIFY(document->window()->isWindowModified());

    // No extension typed: the type's extension from the user default is added.
    m_ui->savePaths = {m_dir->filePath(QStringLiteral("Ann"))};
    // Created before the save, so it sees the change from no file name to the first one.
    QSignalSpy renamed(document, &Document::fileNameChanged);
    QVERIFY(m_controller->saveDocument(document));
    // Asked for after the save, because canonicalFilePath() is empty for a file that does not
    // exist yet. The canonical form also covers a temporary folder reached through a symbolic
    // link.
    const QString path = QFileInfo(m_dir->filePath(QStringLiteral("Ann.tdoc"))).canonicalFilePath();
    QCOMPARE(document->fileName(), path);
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(readAll(path), header + "cough since May");
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(!document->window()->isWindowModified());
    QCOMPARE(document->displayName(), QStringLiteral("Ann.tdoc"));
    QCOMPARE(document->window()->windowTitle(), QStringLiteral("Ann.tdoc[*]"));

    // Save again goes to the same file without asking.
    document->type(QStringLiteral("better in June"));
    // The first save has used up the queued path, so asking again would get an empty name and the
    // save could not succeed.
    QVERIFY(m_controller->saveDocument(document));
    QVERIFY(m_ui->savePaths.isEmpty());
    QCOMPARE(readAll(path), header + "better in June");

    QVERIFY(m_controller->closeDocument(document));
    processDeferredDeletes();
    QVERIFY(m_controller->documents().isEmpty());

    auto* reopened = static_cast<TextDocument*>(m_controller->openDocumentWithContentsOfFile(path));
    // The text went to disk and back: text shows what the reader produced, and the field shows
    // that the window set-up passed it on.
    QVERIFY(reopened);
    QCOMPARE(reopened->text, QStringLiteral("better in June"));
    QCOMPARE(reopened->field->text(), QStringLiteral("better in June"));
    QCOMPARE(reopened->fileType(), QStringLiteral("Text Document"));
    QVERIFY(!reopened->isDocumentEdited());
    QCOMPARE(reopened->window()->windowTitle(), QStringLiteral("Ann.tdoc[*]"));
    // Two saves and one opening of the same file leave a single entry.
    QCOMPARE(m_controller->recentDocuments().fileNames(), QStringList{path});
}

void TestDocumentController::changeCountDrivesEditedMarker_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<bool>("edited");
    // Counts changes of the edited state, not changes of the document, so a second edit in a row
    // adds none.
    QTest::addColumn<int>("notices");
    QTest::newRow("done") << QList<int>{Document::ChangeDone} << true << 1;
    // The count goes 1, 2, 1. It leaves zero once and does not return, hence one notice.
    QTest::newRow("done twice, undone once")
        << QList<int>{Document::ChangeDone, Document::ChangeDone, Document::ChangeUndone} << true << 1;
    QTest::newRow("done, undone") << QList<int>{Document::ChangeDone, Document::ChangeUndone} << false << 2;
    // The count goes 1, 2 and is then cleared to 0, which gives one notice on leaving zero and one
    // on coming back.
    QTest::newRow("done twice, cleared")
        << QList<int>{Document::ChangeDone, Document::ChangeDone, Document::ChangeCleared} << false << 2;
    // Undoing past the last save takes the count to -1. The content differs from the file then
    // too, so anything but zero means edited.
    QTest::newRow("undone is a change too") << QList<int>{Document::ChangeUndone} << true << 1;
}

void TestDocumentController::changeCountDrivesEditedMarker()
{
    QFETCH(QList<int>, changes);
    QFETCH(bool, edited);
    QFETCH(int, notices);
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    // Attached after the document exists, so nothing sent while it was being created is counted.
    QSignalSpy spy(document, &Document::documentEditedChanged);
    for (int change : changes)
        document->updateChangeCount(static_cast<Document::ChangeType>(change));
    QCOMPARE(document->isDocumentEdited(), edited);
    QCOMPARE(document->window()->isWindowModified(), edited);
    QCOMPARE(spy.count(), notices);
    // The signal carries the new state, so the last one sent must agree with the document.
    QCOMPARE(spy.last().first().toBool(), edited);
}

void TestDocumentController::untitledDocumentsAreNumbered()
{
    TextDocument* first = newTextDocument();
    TextDocument* second = newTextDocument();
    TextDocument* third = newTextDocument();
    QVERIFY(first && second && third);
    QCOMPARE(first->displayName(), QStringLiteral("Untitled"));
    QCOMPARE(second->displayName(), QStringLiteral("Untitled 2"));
    QCOMPARE(third->window()->windowTitle(), QStringLiteral("Untitled 3[*]"));
    QCOMPARE(m_controller->documents().size(), 3);

    // A free number is used again; a saved document no longer holds its number.
    QVERIFY(m_controller->closeDocument(second));
    // The closed document must be gone before its number is asked for again.
    processDeferredDeletes();
    m_ui->savePaths = {m_dir->filePath(QStringLiteral("first.tdoc"))};
    QVERIFY(m_controller->saveDocument(first));
    // "Untitled 2" was freed by closing and "Untitled" by saving, while the third document still
    // holds its number. The lowest free name is given first, so the next two are "Untitled" and
    // "Untitled 2", not "Untitled 4".
    QCOMPARE(newTextDocument()->displayName(), QStringLiteral("Untitled"));
    QCOMPARE(newTextDocument()->displayName(), QStringLiteral("Untitled 2"));
}

void TestDocumentController::openedDocumentLoadsBeforeItsWindow()
{
    const QString path = m_dir->filePath(QStringLiteral("order.tdoc"));
    writeFile(path, header + "x");
    QVERIFY(m_controller->openDocumentWithContentsOfFile(path));
    // Loading comes before any window call, so a file that is refused never needs a window, and
    // windowControllerDidLoadNib() finds the text ready to show.
    QCOMPARE(m_log,
             (QStringList{QStringLiteral("load Text Document"), QStringLiteral("loadWindowContents"),
                          QStringLiteral("windowControllerDidLoadNib"), QStringLiteral("windowWillAppear")}));

    m_log.clear();
    // A new document goes through the same window steps but has nothing to load, so the "load"
    // entry is absent.
    QVERIFY(newTextDocument());
    QCOMPARE(m_log,
             (QStringList{QStringLiteral("loadWindowContents"), QStringLiteral("windowControllerDidLoadNib"),
                          QStringLiteral("windowWillAppear")}));
}

void TestDocumentController::failedSaveKeepsOldFileAndEditedState_data()
{
    // The fault picks the branch in the test below; the reason is the wording that must reach the
    // user, either the system's error text or the text of the exception.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << "read-only"
                                      << "Permission denied";
    QTest::newRow("file size limit") << "size-limit"
                                     << "File too large";
    QTest::newRow("disk full") << "full-disk"
                               << "No space left on device";
    QTest::newRow("content refused") << "throw"
                                     << "the content cannot be written";
}

void TestDocumentController::failedSaveKeepsOldFileAndEditedState()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // A real file system that is full by the time of the second save.
    FullFileSystem disk(512 * 1024);
    if (fault == QLatin1String("full-disk"))
        PELION_REQUIRE_FILE_SYSTEM(disk);
    // The full-disk row keeps its document on the small file system; the other rows use the
    // temporary folder.
    const QString folder = fault == QLatin1String("full-disk") ? disk.filePath(QStringLiteral("docs"))
                                                               : m_dir->filePath(QStringLiteral("docs"));
    QVERIFY(QDir().mkpath(folder));
    // QTemporaryDir makes its folder for the owner alone. The read-only row may check files as
    // another user, who must be able to pass through this folder to reach the one inside.
    QFile::setPermissions(m_dir->path(),
                          QFile::permissions(m_dir->path()) | QFile::ExeOther | QFile::ReadOther);
    m_ui->savePaths = {folder + QStringLiteral("/Ann.tdoc")};
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    document->type(QStringLiteral("old"));
    QVERIFY(m_controller->saveDocument(document));
    const QString path = document->fileName();
    // The bytes of the successful first save, which each failing second save must leave untouched.
    const QByteArray old = readAll(path);
    // With the header this makes 200,008 bytes: far above the 4096 allowed in the size-limit row,
    // so that write fails partway, yet well below the 512 KiB of the small disk, so there it is
    // the filling that causes the failure.
    document->type(QString(200000, QLatin1Char('n')));

    bool saved = true;
    if (fault == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
        // Root ignores permissions; checking files as another user makes the folder read-only for real.
        const bool root = geteuid() == 0;
        // Changes only the user id used for file access. The process stays root otherwise, which
        // is what lets it switch back after the save.
        if (root)
            setfsuid(65534);
        saved = m_controller->saveDocument(document);
        // Switched back before anything is checked, because a failed check leaves the function at
        // once and the tests that follow would run with the wrong id.
        if (root)
            setfsuid(0);
        // Gives the owner write access again, without which the temporary folder could not be
        // emptied and removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (fault == QLatin1String("size-limit")) {
        // Files may grow to 4 KiB only, as on a disk that fills up during the write.
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default SIGXFSZ ends the process when a write goes past the limit. Ignored, the write
        // returns an error that the save can report, so this has to come before the limit is
        // lowered.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays, so a process without special
        // rights may raise the soft one again afterwards.
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        saved = m_controller->saveDocument(document);
        // Undone in reverse order: the limit is lifted while the signal is still ignored, and then
        // the old handler returns.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
    } else if (fault == QLatin1String("full-disk")) {
        // Filled only now, since the first save needed room on the same disk.
        QVERIFY(disk.fill());
        saved = m_controller->saveDocument(document);
    } else {
        document->throwOnSave = true;
        saved = m_controller->saveDocument(document);
    }

    QVERIFY(!saved);
    // Whatever went wrong, the file on disk is the old one byte for byte, the document still
    // counts as edited, and it keeps its file name, so the user can try again.
    QCOMPARE(readAll(path), old);
    QVERIFY(document->isDocumentEdited());
    QVERIFY(document->window()->isWindowModified());
    QCOMPARE(document->fileName(), path);
    // Hidden files are listed as well, so a temporary file left behind by the failed save would
    // show up here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Ann.tdoc")});
    QCOMPARE(m_ui->errors.size(), 1);
    QVERIFY2(m_ui->errors.first().contains(QStringLiteral("\u201cAnn.tdoc\u201d")),
             qPrintable(m_ui->errors.first()));
    // Takes everything after the first bar, so a message that contains a bar itself is not cut.
    const QString message = m_ui->errors.first().section(QLatin1Char('|'), 1);
    QVERIFY(!message.isEmpty());
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void TestDocumentController::saveRemovesTheLeftoversOfAKilledSave()
{
    // A save killed after writing its temporary file leaves it beside the document; the next save of that
    // document removes it, and nothing the user made.
    TextDocument* document = savedDocument(QStringLiteral("Ann.tdoc"), QStringLiteral("old"));
    QVERIFY(document);
    const QDir folder = QFileInfo(document->fileName()).dir();
    // The form of a temporary name: a dot, the document's file name, a dot and six mixed
    // characters.
    const QStringList leftovers{QStringLiteral(".Ann.tdoc.q8Zx3T"), QStringLiteral(".Ann.tdoc.A1b2C3")};
    // Each name misses that form in some way: no leading dot, something after the six characters,
    // or another document's name. ".Ann.tdoc.backup" is the closest, as "backup" has six letters
    // too, so counting characters is not enough to tell a leftover from a user's file.
    const QStringList users{QStringLiteral("Ann.tdoc.backup"),      QStringLiteral("Ann.tdoc.q8Zx3T"),
                            QStringLiteral(".Ann.tdoc.backup"),     QStringLiteral("Ann copy.tdoc"),
                            QStringLiteral(".Ann.tdoc.q8Zx3T.old"), QStringLiteral(".Bob.tdoc.q8Zx3T")};
    // All of them get the content of a complete document, so the leftovers can be told from the
    // user's files by name alone.
    for (const QString& name : leftovers + users)
        writeFile(folder.filePath(name), header + "a complete document");
    document->type(QStringLiteral("new"));
    QVERIFY(m_controller->saveDocument(document));
    QStringList expected = users;
    expected << QStringLiteral("Ann.tdoc");
    // entryList() returns the names sorted, so the expected list has to be sorted as well before
    // the two are compared.
    expected.sort();
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(readAll(document->fileName()), header + "new");
}

void TestDocumentController::saveAsOntoAFileOpenElsewhereIsRefused()
{
    TextDocument* first = savedDocument(QStringLiteral("one.tdoc"), QStringLiteral("first"));
    TextDocument* second = newTextDocument();
    QVERIFY(first && second);
    second->type(QStringLiteral("second"));
    // The user picks the file that the first document has open. Writing it would leave two
    // documents claiming one file, so the save must fail before anything is written.
    m_ui->savePaths = {first->fileName()};
    QVERIFY(!m_controller->saveDocument(second));
    QCOMPARE(readAll(first->fileName()), header + "first");
    // The refusal leaves the second document untitled and edited, as if the dialog had been
    // cancelled, apart from the one error shown.
    QVERIFY(second->fileName().isEmpty());
    QVERIFY(second->isDocumentEdited());
    QCOMPARE(m_ui->errors.size(), 1);
}

void TestDocumentController::refusedFileOpensNoWindow_data()
{
    // A file that does not read as a document is told in plain words, with the reader's reason as the
    // details; a file that cannot be read at all is told with the system's reason.
    const QString plain = QStringLiteral("\u201c%1\u201d is not a %2 document, or it is damaged.");
    // Goes into the second placeholder of the message. Data functions run after initTestCase(), so
    // the application name is set by now.
    const QString app = QGuiApplication::applicationDisplayName();
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    // The bytes do not start with the header, so the reader returns false without giving a reason,
    // and the details stay empty.
    QTest::newRow("not a document") << "photo.tdoc" << QByteArray("\x89PNG\r\n\x1a\n", 8)
                                    << plain.arg(QStringLiteral("photo.tdoc"), app) << "";
    // The header is right but the reader throws; the text of the exception becomes the details,
    // while the message stays in plain words.
    QTest::newRow("damaged") << "cut.tdoc" << QByteArray(header + "THROW")
                             << plain.arg(QStringLiteral("cut.tdoc"), app) << "record 3 is cut short";
    // No bytes at all also fail the header check, so an empty file is refused and not opened as an
    // empty document.
    QTest::newRow("empty") << "empty.tdoc" << QByteArray() << plain.arg(QStringLiteral("empty.tdoc"), app)
                           << "";
    QTest::newRow("missing") << "missing.tdoc" << QByteArray() << "No such file"
                             << "";
    // The empty message matches anything, so for a folder the test asks only that some message is
    // shown, whatever its wording.
    QTest::newRow("a folder") << "folder.tdoc" << QByteArray() << ""
                              << "";
}

void TestDocumentController::refusedFileOpensNoWindow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, details);
    const QString path = m_dir->filePath(name);
    if (name == QLatin1String("folder.tdoc"))
        QVERIFY(QDir().mkdir(path));
    else if (name != QLatin1String("missing.tdoc"))
        writeFile(path, content);

    // An unsaved document is open beside the refused file, to show that a failed opening does not
    // disturb it.
    TextDocument* other = newTextDocument();
    QVERIFY(other);
    other->type(QStringLiteral("unsaved"));
    // Counted with the other document's window already there, so any window left by the refused
    // file makes the later count larger.
    const int windowsBefore = QApplication::topLevelWidgets().size();

    QVERIFY(!m_controller->openDocumentWithContentsOfFile(path));
    // A refused document may be waiting for deferred deletion; it has to be gone before documents
    // and windows are counted.
    processDeferredDeletes();
    QCOMPARE(m_controller->documents(), QList<Document*>{other});
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QCOMPARE(other->field->text(), QStringLiteral("unsaved"));
    QVERIFY(other->isDocumentEdited());
    QCOMPARE(m_ui->errors.size(), 1);
    const QString title = m_ui->errors.first().section(QLatin1Char('|'), 0, 0);
    const QString shown = m_ui->errors.first().section(QLatin1Char('|'), 1);
    QVERIFY2(title.contains(QStringLiteral("\u201c%1\u201d").arg(name)), qPrintable(title));
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.contains(message), qPrintable(shown));
    QCOMPARE(m_ui->errorDetails.first(), details);
    QVERIFY(m_controller->recentDocuments().fileNames().isEmpty());
}

void TestDocumentController::sameFileOpenedTwiceComesToFront()
{
    const QString path = m_dir->filePath(QStringLiteral("twice.tdoc"));
    writeFile(path, header + "x");
    QVERIFY(QFile::link(path, m_dir->filePath(QStringLiteral("link.tdoc"))));
    Document* first = m_controller->openDocumentWithContentsOfFile(path);
    QVERIFY(first);
    Document* other = newTextDocument();
    QVERIFY(other);
    // With the window hidden, finding it visible after the next opening shows that the controller
    // brought it back.
    first->window()->hide();
    m_log.clear();

    // The same path, the path with a "/./" in it and a symbolic link all name one file, so
    // comparing the strings as given would open it more than once.
    for (const QString& alias : {path, m_dir->path() + QStringLiteral("/./twice.tdoc"),
                                 m_dir->filePath(QStringLiteral("link.tdoc"))}) {
        QCOMPARE(m_controller->openDocumentWithContentsOfFile(alias), first);
        QVERIFY(first->window()->isVisible());
    }
    QCOMPARE(m_controller->documents().size(), 2);
    // The log was cleared after the first opening, so an entry here would mean that the file was
    // read again, which could replace edits in the open document.
    QVERIFY(!m_log.contains(QStringLiteral("load Text Document")));
}

void TestDocumentController::closeAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("fileAfter");
    using C = DocumentUserInterface::SaveChoice;
    // The answer -1 means that no question is expected. None is queued then, so if the controller
    // did ask, it would get Cancel and the window would stay open.
    QTest::newRow("unedited closes unasked") << false << false << -1 << true << QByteArray(header + "old");
    QTest::newRow("save") << true << false << int(C::Save) << true << QByteArray(header + "new");
    QTest::newRow("don't save") << true << false << int(C::DontSave) << true << QByteArray(header + "old");
    QTest::newRow("cancel") << true << false << int(C::Cancel) << false << QByteArray(header + "old");
    QTest::newRow("save untitled asks for a file")
        << true << true << int(C::Save) << true << QByteArray(header + "new");
}

void TestDocumentController::closeAsksAboutUnsavedChanges()
{
    QFETCH(bool, edited);
    QFETCH(bool, untitled);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QByteArray, fileAfter);
    const QString path = m_dir->filePath(QStringLiteral("close.tdoc"));
    TextDocument* document = nullptr;
    if (untitled) {
        document = newTextDocument();
        QVERIFY(document);
        // The chosen file exists already with other content but is not open in any document, so
        // saving replaces it, unlike a file that another document holds.
        writeFile(path, header + "old");
        m_ui->savePaths = {path};
    } else {
        document = savedDocument(QStringLiteral("close.tdoc"), QStringLiteral("old"));
        QVERIFY(document);
    }
    if (edited)
        document->type(QStringLiteral("new"));
    if (answer >= 0)
        m_ui->saveAnswers = {DocumentUserInterface::SaveChoice(answer)};
    // Both pointers turn null when their object is destroyed, which shows that closing deletes the
    // document and its window and does not merely hide them.
    QPointer<Document> watch(document);
    QPointer<QMainWindow> window(document->window());

    // Through the window's own close (title bar), as the user closes it.
    QCOMPARE(window->close(), closed);
    // Needed before the pointers are checked, since an object waiting for deletion would still be
    // there.
    processDeferredDeletes();
    QCOMPARE(m_ui->askedToSave.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(m_ui->askedToSave.first(),
                 untitled ? QStringLiteral("Untitled") : QStringLiteral("close.tdoc"));
    QCOMPARE(watch.isNull(), closed);
    QCOMPARE(window.isNull(), closed);
    QCOMPARE(m_controller->documents().size(), closed ? 0 : 1);
    QCOMPARE(readAll(path), fileAfter);
}

void TestDocumentController::quitAsksForEachEditedDocument_data()
{
    using C = DocumentUserInterface::SaveChoice;
    QTest::addColumn<QList<C>>("answers");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("firstFile");
    // The answers are used in the order the documents were made: the first for a.tdoc, the second
    // for the untitled one.
    QTest::newRow("save, don't save")
        << QList<C>{C::Save, C::DontSave} << true << 2 << QByteArray(header + "A2");
    // Document a is answered with "don't save", then the question about b is cancelled. Nothing
    // may be lost by that: a must still be open afterwards, and its file still holds A1.
    QTest::newRow("don't save, cancel")
        << QList<C>{C::DontSave, C::Cancel} << false << 2 << QByteArray(header + "A1");
    QTest::newRow("cancel stops at once") << QList<C>{C::Cancel} << false << 1 << QByteArray(header + "A1");
}

void TestDocumentController::quitAsksForEachEditedDocument()
{
    using C = DocumentUserInterface::SaveChoice;
    QFETCH(QList<C>, answers);
    QFETCH(bool, quits);
    QFETCH(int, questions);
    QFETCH(QByteArray, firstFile);
    TextDocument* a = savedDocument(QStringLiteral("a.tdoc"), QStringLiteral("A1"));
    QVERIFY(a);
    const QString aPath = a->fileName();
    TextDocument* clean = savedDocument(QStringLiteral("clean.tdoc"), QStringLiteral("C"));
    // Stays untitled. The answers for it are "don't save" or Cancel, so no path has to be queued.
    TextDocument* b = newTextDocument();
    QVERIFY(clean && b);
    a->type(QStringLiteral("A2"));
    b->type(QStringLiteral("B"));
    m_ui->saveAnswers = answers;

    QCOMPARE(m_controller->quit(), quits);
    processDeferredDeletes();
    QCOMPARE(m_ui->askedToSave.size(), questions);
    QVERIFY(!m_ui->askedToSave.contains(QStringLiteral("clean.tdoc")));
    QCOMPARE(readAll(aPath), firstFile);
    // All or nothing: a cancelled quit leaves all three documents open, including the one whose
    // changes the user had already agreed to drop. Closing therefore has to wait until the last
    // question is answered.
    QCOMPARE(m_controller->documents().size(), quits ? 0 : 3);
    if (!quits) {
        QVERIFY(b->isDocumentEdited());
        QVERIFY(b->window()->isVisible());
    }
}

void TestDocumentController::revertReplacesContentOnlyWhenFileReads_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("fileNow");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("editedAfter");
    QTest::addColumn<int>("errors");
    QTest::newRow("reverts") << true << QByteArray(header + "saved") << "saved" << false << 0;
    QTest::newRow("declined") << false << QByteArray(header + "saved") << "typed" << true << 0;
    // The reader finds the header and then throws on "THROW", while the row below fails on the
    // missing header. Both ways of failing must leave the typed text alone.
    QTest::newRow("damaged file") << true << QByteArray(header + "saTHROW") << "typed" << true << 1;
    QTest::newRow("not a document any more") << true << QByteArray("junk") << "typed" << true << 1;
}

void TestDocumentController::revertReplacesContentOnlyWhenFileReads()
{
    QFETCH(bool, confirm);
    QFETCH(QByteArray, fileNow);
    QFETCH(QString, textAfter);
    QFETCH(bool, editedAfter);
    QFETCH(int, errors);
    TextDocument* document = savedDocument(QStringLiteral("revert.tdoc"), QStringLiteral("saved"));
    QVERIFY(document);
    // This reaches only the field; the text member still holds "saved" from the last save. It is
    // therefore set by hand below, or the rows expecting "typed" would fail although the revert
    // changed nothing.
    document->type(QStringLiteral("typed"));
    writeFile(document->fileName(), fileNow);
    // What the document holds itself, apart from what its window shows.
    document->text = QStringLiteral("typed");
    m_ui->revertAnswer = confirm;

    // In these rows a successful revert is exactly the case that ends unedited, so one column
    // serves for both the return value and the edited state.
    QCOMPARE(m_controller->revertDocumentToSaved(document), !editedAfter);
    QCOMPARE(m_ui->revertQuestions, 1);
    QCOMPARE(document->text, textAfter);
    QCOMPARE(document->field->text(), textAfter);
    QCOMPARE(document->isDocumentEdited(), editedAfter);
    // Declining is the user's choice and shows no error, whereas a file that no longer reads shows
    // one.
    QCOMPARE(m_ui->errors.size(), errors);
    if (errors)
        QVERIFY(m_ui->errors.first().contains(QStringLiteral("\u201crevert.tdoc\u201d")));
}

void TestDocumentController::failingWindowSetUpIsReportedAndOpensNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("interface.tdoc"));
    writeFile(path, header + "x");
    // Set after the file is written, and it covers both ways of getting a window: opening a
    // readable file and making a new document.
    TextDocument::failWindowSetUp = true;
    QVERIFY(!m_controller->openDocumentWithContentsOfFile(path));
    QVERIFY(!m_controller->newDocument());
    processDeferredDeletes();
    QVERIFY(m_controller->documents().isEmpty());
    // One report for each attempt. These go to the failure reporter and not to showError(), since
    // the fault lies in the program and not in the file.
    QCOMPARE(m_failures.size(), 2);
    QVERIFY2(m_failures.first().contains(QStringLiteral("Value==Nil")), qPrintable(m_failures.first()));
    QVERIFY(m_failures.first().contains(QStringLiteral("line 12")));
    // The failures were expected; left in the list they would make cleanup() fail.
    m_failures.clear();
}

void TestDocumentController::guardedReportsExceptions()
{
    int ran = 0;
    // Returns true when the function runs to its end and false when an exception had to be caught
    // and reported.
    QVERIFY(guarded(nullptr, QStringLiteral("Adding"), [&] { ++ran; }));
    QVERIFY(!guarded(nullptr, QStringLiteral("Sorting"), [&] {
        ++ran;
        throw std::out_of_range("index 7 is past the end");
    }));
    // An int carries no text to show, so below only the name of the action is checked and the
    // wording after the bar is left open.
    QVERIFY(!guarded(nullptr, QStringLiteral("Drawing"), [&] { throw 42; }));
    // The first two functions add to the counter, the second one just before it throws; the third
    // does not touch it.
    QCOMPARE(ran, 2);
    QCOMPARE(m_failures.size(), 2);
    QCOMPARE(m_failures.at(0), QStringLiteral("Sorting|index 7 is past the end"));
    QVERIFY(m_failures.at(1).startsWith(QStringLiteral("Drawing|")));
    m_failures.clear();
}

void TestDocumentController::recentDocumentsListExistingFilesNewestFirst()
{
    RecentDocuments& recent = m_controller->recentDocuments();
    QStringList paths;
    // Two more files than the list may hold. With a maximum of ten, for example, that makes r0 to
    // r11, and noting them in turn pushes out r0 and r1.
    for (int i = 0; i < RecentDocuments::maximumCount + 2; ++i) {
        // The absolute path can be formed before the file exists, whereas the canonical one would
        // be empty here.
        paths.append(QFileInfo(m_dir->filePath(QStringLiteral("r%1.tdoc").arg(i))).absoluteFilePath());
        writeFile(paths.last(), header);
        recent.noteNewRecentDocument(paths.last());
    }
    // r5 is in the list already, so it has to move to the front and not appear twice or push
    // another file out.
    recent.noteNewRecentDocument(paths.at(5));
    QStringList expected;
    expected << paths.at(5);
    // Expected is r5, then the rest from the newest down with r5 skipped. With a maximum of ten
    // that is r5, r11, r10, r9, r8, r7, r6, r4, r3, r2.
    for (int i = paths.size() - 1; expected.size() < RecentDocuments::maximumCount; --i) {
        if (i != 5)
            expected << paths.at(i);
    }
    QCOMPARE(recent.fileNames(), expected);
    // Written on a thread of its own, the list is in the settings file once the writing is waited for.
    RecentDocuments::waitForWritten();
    // QSettings serves only to work out the file's name. The file itself is read as plain bytes,
    // so the check sees what is on disk and not what QSettings holds in memory.
    QFile onDisk(QSettings(QCoreApplication::organizationName(),
                           QCoreApplication::applicationName() + QStringLiteral(" Recent Documents"))
                     .fileName());
    QVERIFY2(onDisk.open(QIODevice::ReadOnly), qPrintable(onDisk.fileName()));
    const QByteArray text = onDisk.readAll();
    // Looking for "r1.tdoc" does not match "r11.tdoc" by accident, because the dot must follow the
    // first 1.
    QVERIFY(text.contains("r5.tdoc") && text.contains("r11.tdoc") && !text.contains("r1.tdoc"));

    // The list is not told about the removal; it has to leave out missing files when it is asked
    // for its names.
    QVERIFY(QFile::remove(paths.at(11)));
    expected.removeAll(paths.at(11));
    QCOMPARE(recent.fileNames(), expected);
    // The list lives apart from the application's user defaults.
    QVERIFY(!QSettings().contains(QStringLiteral("RecentDocuments")));

    recent.clear();
    // A new object has only the stored list to go by, so this shows that clearing reached the
    // store and not just the object in use.
    QVERIFY(RecentDocuments().fileNames().isEmpty());
}

namespace {

// The title is compared with its ampersand, as in "&File". The search covers nested children, so
// submenus are found as well; the result is null if nothing matches.
QMenu* menuTitled(QMainWindow* window, const QString& title)
{
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (menu->title() == title)
            return menu;
    }
    return nullptr;
}

QAction* actionWithShortcut(QMenu* menu, const QKeySequence& shortcut)
{
    for (QAction* action : menu->actions()) {
        // Looks through all shortcuts of an action, since one action may carry the platform's own
        // binding and the usual one beside it. Submenus are not searched.
        if (action->shortcuts().contains(shortcut))
            return action;
    }
    return nullptr;
}

} // namespace

void TestDocumentController::fileMenuOffersTheCommandsAndRecentFiles()
{
    TextDocument* document = savedDocument(QStringLiteral("menu.tdoc"), QStringLiteral("m"));
    QVERIFY(document);
    const QString other = m_dir->filePath(QStringLiteral("other.tdoc"));
    writeFile(other, header + "o");
    m_controller->recentDocuments().noteNewRecentDocument(other);
    QMenu* file = menuTitled(document->window(), QStringLiteral("&File"));
    QVERIFY(file);
    // Whatever the platform binds, the usual shortcuts work too.
    const QList<QKeySequence> shortcuts = {
        QKeySequence(QStringLiteral("Ctrl+N")), QKeySequence(QStringLiteral("Ctrl+O")),
        QKeySequence(QStringLiteral("Ctrl+S")), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
        QKeySequence(QStringLiteral("Ctrl+W")), QKeySequence(QStringLiteral("Ctrl+Q"))};
    for (const QKeySequence& shortcut : shortcuts)
        QVERIFY2(actionWithShortcut(file, shortcut), qPrintable(shortcut.toString()));

    // Save through the menu's action writes the window's text.
    document->type(QStringLiteral("via menu"));
    // The loop above has shown that the action exists, so the result can be used directly.
    actionWithShortcut(file, QKeySequence(QStringLiteral("Ctrl+S")))->trigger();
    QCOMPARE(readAll(document->fileName()), header + "via menu");

    QMenu* recent = menuTitled(document->window(), QStringLiteral("Open &Recent"));
    QVERIFY(recent);
    // The menu is filled when it is about to show. It is never shown here, so the signal is sent
    // by hand.
    emit recent->aboutToShow();
    QStringList texts;
    for (QAction* action : recent->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    // The save just made put its file first again.
    QCOMPARE(texts, (QStringList{QStringLiteral("menu.tdoc"), QStringLiteral("other.tdoc"),
                                 QStringLiteral("--"), QStringLiteral("Clear Menu")}));
    // Entry 1 is other.tdoc, below the file just saved. Choosing it must open the file as a second
    // document.
    recent->actions().at(1)->trigger();
    QCOMPARE(m_controller->documents().size(), 2);
    QCOMPARE(m_controller->documents().last()->displayName(), QStringLiteral("other.tdoc"));

    recent->actions().last()->trigger();
    QVERIFY(m_controller->recentDocuments().fileNames().isEmpty());
    // The entries seen before date from the last filling, so the menu has to be filled again to
    // show the empty list: a single disabled entry.
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), 1);
    QVERIFY(!recent->actions().first()->isEnabled());
}

void TestDocumentController::dialogsFollowTheExtensionDefault()
{
    const QString path = m_dir->filePath(QStringLiteral("picked.tdoc"));
    writeFile(path, header + "p");
    m_ui->openPaths = {path};
    m_controller->openDocument();
    QCOMPARE(m_controller->documents().size(), 1);
    // The pattern is built from the value of the user default, "tdoc". Comparing only the start
    // leaves room for further filters after it.
    QVERIFY(m_ui->filters.last().startsWith(QStringLiteral("Text Document (*.tdoc)")));

    // A value the user stored wins over the registered one, in the dialogs and in the name Save adds.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral(".mine"), QStringLiteral("Text Extension"));
    // The stored value is ".mine" with a leading dot, while the registered "tdoc" has none. Both
    // forms must give one dot in the end: *.mine, Untitled.mine and Bob.mine.
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    m_ui->savePaths = {m_dir->filePath(QStringLiteral("Bob"))};
    // The result is kept and checked only after the stored default is removed. A check that failed
    // in between would leave the function, and later tests would work with ".mine".
    const bool saved = m_controller->saveDocument(document);
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("Text Extension"));
    QVERIFY(saved);
    QVERIFY2(m_ui->filters.last().startsWith(QStringLiteral("Text Document (*.mine)")),
             qPrintable(m_ui->filters.last()));
    QVERIFY2(m_ui->suggestedPaths.last().endsWith(QStringLiteral("/Untitled.mine")),
             qPrintable(m_ui->suggestedPaths.last()));
    QCOMPARE(QFileInfo(document->fileName()).fileName(), QStringLiteral("Bob.mine"));
}

void TestDocumentController::dialogsStartInTheDocumentsFolderOrTheLastUsed()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = DocumentController::lastDocumentFolderKey();
    // A last folder that is gone is not offered: the dialog would take its name for a file name.
    defaults.setObject(m_dir->filePath(QStringLiteral("gone")), key);
    // No file is queued, so the dialog counts as cancelled; what matters is the start folder it
    // was given.
    m_controller->openDocument();
    QCOMPARE(m_ui->startFolders.last(), QDir::homePath());

    const QString first = m_dir->filePath(QStringLiteral("first"));
    const QString second = m_dir->filePath(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(second));
    const QString path = QFileInfo(first + QStringLiteral("/a.tdoc")).absoluteFilePath();
    writeFile(path, header + "a");
    m_ui->openPaths = {path};
    m_controller->openDocument();
    // The scripted dialog returns the same paths each time, so without this the later calls would
    // choose the file again.
    m_ui->openPaths.clear();
    QCOMPARE(m_controller->documents().size(), 1);
    Document* opened = m_controller->documents().first();
    QCOMPARE(defaults.stringForKey(key), QFileInfo(first).absoluteFilePath());

    // A new document's Save As offers "Untitled" in the folder last used; saving there moves the
    // last folder.
    TextDocument* untitled = newTextDocument();
    QVERIFY(untitled);
    // Saved in the second folder while the file was opened from the first, so the checks can tell
    // which action last moved the remembered folder.
    m_ui->savePaths = {second + QStringLiteral("/b.tdoc")};
    QVERIFY(m_controller->saveDocumentAs(untitled));
    QCOMPARE(m_ui->suggestedPaths.last(),
             QFileInfo(first).absoluteFilePath() + QStringLiteral("/Untitled.tdoc"));
    QCOMPARE(defaults.stringForKey(key), QFileInfo(second).canonicalFilePath());
    // A titled document is offered its own file.
    QVERIFY(!m_controller->saveDocumentAs(opened));
    // The path queue is empty, so this Save As is cancelled, but the suggestion was recorded
    // before the answer was given.
    QCOMPARE(m_ui->suggestedPaths.last(), opened->fileName());

    // Open starts beside the active window's document, else in the last folder.
    opened->window()->activateWindow();
    // Activation is up to the window system and takes a moment; asking at once could find another
    // window active.
    QVERIFY(QTest::qWaitForWindowActive(opened->window()));
    m_controller->openDocument();
    // The remembered folder is the second one by now, so getting the first shows that the active
    // document takes precedence.
    QCOMPARE(m_ui->startFolders.last(), QFileInfo(path).canonicalPath());
    untitled->window()->close();
    processDeferredDeletes();
    QVERIFY(m_controller->closeDocument(opened));
    processDeferredDeletes();
    m_controller->openDocument();
    // With no document left there is no window to start beside, and the remembered folder is used.
    QCOMPARE(m_ui->startFolders.last(), QFileInfo(second).canonicalFilePath());
    // User defaults outlast the controller, so the key is removed to keep later tests from
    // starting in a folder that is deleted with this one.
    defaults.removeObjectForKey(key);
}

void TestDocumentController::newWindowsCascadeOnScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TextDocument* first = newTextDocument();
    QVERIFY(first);
    // Small, and placed near the top left corner, so that three more windows have room to step
    // down and to the right.
    first->window()->resize(300, 200);
    first->window()->move(screen.topLeft() + QPoint(40, 40));
    QList<QPoint> positions{first->window()->pos()};
    for (int i = 0; i < 3; ++i) {
        TextDocument* next = newTextDocument();
        QVERIFY(next);
        positions.append(next->window()->pos());
        // The distance to the window before must be positive both ways. The exact size of the step
        // is left open.
        const QPoint step = positions.last() - positions.at(positions.size() - 2);
        QVERIFY2(step.x() > 0 && step.y() > 0,
                 qPrintable(QStringLiteral("%1,%2").arg(step.x()).arg(step.y())));
    }
    // Near the screen's corner the next window starts again at the top left instead of leaving it.
    TextDocument* last = newTextDocument();
    QVERIFY(last);
    last->window()->resize(300, 200);
    // A window of 300 by 200 placed 310 and 210 before the corner has about ten pixels left on
    // either side, so the next step would take a window off the screen.
    last->window()->move(screen.bottomRight() - QPoint(310, 210));
    TextDocument* wrapped = newTextDocument();
    QVERIFY(wrapped);
    // The frame is included, so the title bar must be on the screen as well as the content.
    QVERIFY2(screen.contains(wrapped->window()->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(wrapped->window()->x()).arg(wrapped->window()->y())));
    QVERIFY(wrapped->window()->pos() != last->window()->pos());
}

void TestDocumentController::startUpOpensNamedFilesOrOneNewDocument()
{
    const QString good = m_dir->filePath(QStringLiteral("good.tdoc"));
    writeFile(good, header + "g");
    const QString bad = m_dir->filePath(QStringLiteral("bad.tdoc"));
    writeFile(bad, "junk");
    // ApplicationLaunch brings its own controller, so the one from init() is put away first. m_ui
    // goes with it and must not be used in the rest of this test.
    m_controller.reset();
    processDeferredDeletes();

    struct Case
    {
        QStringList files;
        QStringList names;
        int errors;
    };
    // A file that opens makes the new document unnecessary. With bad and good, one error is shown
    // and good.tdoc still opens; with bad alone nothing opens, so an untitled document takes its
    // place after the error.
    const QList<Case> cases = {{{}, {QStringLiteral("Untitled")}, 0},
                               {{good}, {QStringLiteral("good.tdoc")}, 0},
                               {{bad, good}, {QStringLiteral("good.tdoc")}, 1},
                               {{bad}, {QStringLiteral("Untitled")}, 1}};
    for (const Case& c : cases) {
        ApplicationDescription description;
        description.documentTypes = {
            DocumentType{QStringLiteral("Text Document"), QStringLiteral("TextDocument"),
                         [] { return new TextDocument; }, QStringLiteral("Text Extension")}};
        ApplicationLaunch launch(description);
        auto ui = std::make_unique<ScriptedUserInterface>();
        ScriptedUserInterface* scripted = ui.get();
        // Put in place before the files are opened, so that the refusal of bad.tdoc is recorded
        // here and not shown in a dialog.
        launch.documentController()->setUserInterface(std::move(ui));
        launch.loadMainInterface();
        launch.openStartupDocuments(c.files);
        QStringList names;
        for (Document* document : launch.documentController()->documents())
            names << document->displayName();
        QCOMPARE(names, c.names);
        QCOMPARE(scripted->errors.size(), c.errors);
    }
}

void TestDocumentController::failingMainInterfaceIsReportedAndStartUpGoesOn()
{
    m_controller.reset();
    ApplicationDescription description;
    description.documentTypes = {DocumentType{QStringLiteral("Text Document"), QStringLiteral("TextDocument"),
                                              [] { return new TextDocument; },
                                              QStringLiteral("Text Extension")}};
    // The owner gets three children: one that fails when woken, one that does not, and a plain
    // QObject that has no awakeFromNib() at all. The failing one is made first, so the others show
    // whether the waking goes on after it.
    description.loadMainInterface = [](QObject* owner) {
        (new InterfaceObject(owner))->fail = true;
        new InterfaceObject(owner);
        new QObject(owner);
    };
    InterfaceObject::awoken = 0;
    ApplicationLaunch launch(description);
    launch.documentController()->setUserInterface(std::make_unique<ScriptedUserInterface>());
    launch.loadMainInterface();
    // All three are listed, the plain object too, although only two of them can be woken.
    QCOMPARE(launch.mainInterfaceObjects().size(), 3);
    // Each object is woken once, the failing one included, and the failure does not stop the others.
    QCOMPARE(InterfaceObject::awoken, 2);
    // One report for the one object that threw; the object without the method is passed over and
    // is not a failure.
    QCOMPARE(m_failures.size(), 1);
    QVERIFY2(m_failures.first().contains(QStringLiteral("the interface is incomplete")),
             qPrintable(m_failures.first()));
    m_failures.clear();
    // Start-up must still reach the documents after the failure, and with no files named it ends
    // with one new document.
    launch.openStartupDocuments({});
    QCOMPARE(launch.documentController()->documents().size(), 1);
}

// Provides main() with an application object and runs the test class. The include after it is
// needed because classes with Q_OBJECT are declared in this source and not in a header, so their
// generated code has to be compiled in here.
QTEST_MAIN(TestDocumentController)
#include "tst_DocumentController.moc"
