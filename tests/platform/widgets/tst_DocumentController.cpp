// The document machinery with a small text document: New/Open/Save/Save As/Revert/Close/Quit, the change
// count and the title, atomic saving, refused files, prompts and failure reports.
#include "platform/core/AssertionHandler.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/RecentDocuments.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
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

const QByteArray header = QByteArrayLiteral("TESTDOC\n");

// One line of text. Its file is a header line and the text; a text containing "THROW" makes the reader
// throw, as a damaged file does in a real document. It logs the calls the machinery makes.
class TextDocument : public Document
{
public:
    static inline QStringList* log = nullptr;
    static inline bool failWindowSetUp = false;

    QString text;
    QLineEdit* field = nullptr;
    bool throwOnSave = false;

    QByteArray dataRepresentationOfType(const QString&) override
    {
        note(QStringLiteral("data"));
        if (throwOnSave)
            throw std::runtime_error("the content cannot be written");
        return header + text.toUtf8();
    }

    bool loadDataRepresentation(const QByteArray& data, const QString& type) override
    {
        note(QStringLiteral("load ") + type);
        if (!data.startsWith(header))
            return false;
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
        field->setText(text);
    }

    // Typing into the window, as the user would.
    void type(const QString& newText)
    {
        field->setText(newText);
        updateChangeCount(ChangeDone);
    }

protected:
    void documentWillSave() override
    {
        note(QStringLiteral("willSave"));
        text = field ? field->text() : text;
    }
    void documentDidRevert() override
    {
        note(QStringLiteral("didRevert"));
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
    QList<SaveChoice> saveAnswers;
    QStringList savePaths;
    QStringList openPaths;
    QStringList filters;
    QStringList suggestedPaths;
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
    QStringList chooseFilesToOpen(QWidget*, const QString& filter) override
    {
        filters.append(filter);
        return openPaths;
    }
    QString chooseSaveFileName(QWidget*, const QString& suggested, const QString& filter) override
    {
        suggestedPaths.append(suggested);
        filters.append(filter);
        return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
    }
    void showError(QWidget*, const QString& title, const QString& message) override
    {
        errors.append(title + QLatin1Char('|') + message);
    }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A main interface object whose set-up fails, and one that only counts.
class InterfaceObject : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static inline int awoken = 0;
    bool fail = false;

    Q_INVOKABLE void awakeFromNib()
    {
        ++awoken;
        if (fail)
            throw std::runtime_error("the interface is incomplete");
    }
};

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
    void startUpOpensNamedFilesOrOneNewDocument();
    void failingMainInterfaceIsReportedAndStartUpGoesOn();

private:
    TextDocument* newTextDocument();
    TextDocument* savedDocument(const QString& name, const QString& text);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DocumentController> controller_;
    ScriptedUserInterface* ui_ = nullptr;
    QStringList log_;
    QStringList failures_;
};

void TestDocumentController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PelionTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_DocumentController"));
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("Text Extension"), QStringLiteral("tdoc")}});
    setFailureReporter([this](QWidget*, const QString& what, const QString& reason) {
        failures_.append(what + QLatin1Char('|') + reason);
    });
}

void TestDocumentController::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    log_.clear();
    failures_.clear();
    TextDocument::log = &log_;
    TextDocument::failWindowSetUp = false;
    controller_ = std::make_unique<DocumentController>();
    auto ui = std::make_unique<ScriptedUserInterface>();
    ui_ = ui.get();
    controller_->setUserInterface(std::move(ui));
    controller_->registerDocumentType(
        DocumentType{QStringLiteral("Text Document"), QStringLiteral("TextDocument"),
                     [] { return new TextDocument; }, QStringLiteral("Text Extension")});
    controller_->recentDocuments().clear();
}

void TestDocumentController::cleanup()
{
    controller_.reset();
    processDeferredDeletes();
    TextDocument::log = nullptr;
    QCOMPARE(failures_, QStringList());
}

TextDocument* TestDocumentController::newTextDocument()
{
    return static_cast<TextDocument*>(controller_->newDocument());
}

TextDocument* TestDocumentController::savedDocument(const QString& name, const QString& text)
{
    TextDocument* document = newTextDocument();
    if (!document)
        return nullptr;
    document->type(text);
    ui_->savePaths = {dir_->filePath(name)};
    if (!controller_->saveDocument(document))
        return nullptr;
    return document;
}

void TestDocumentController::saveAndReopenKeepsContentAndTitle()
{
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    QVERIFY(document->window()->isVisible());
    QCOMPARE(document->window()->windowTitle(), QStringLiteral("Untitled[*]"));
    document->type(QStringLiteral("cough since May"));
    QVERIFY(document->window()->isWindowModified());

    // No extension typed: the type's extension from the user default is added.
    ui_->savePaths = {dir_->filePath(QStringLiteral("Ann"))};
    QSignalSpy renamed(document, &Document::fileNameChanged);
    QVERIFY(controller_->saveDocument(document));
    const QString path = QFileInfo(dir_->filePath(QStringLiteral("Ann.tdoc"))).canonicalFilePath();
    QCOMPARE(document->fileName(), path);
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(readAll(path), header + "cough since May");
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(!document->window()->isWindowModified());
    QCOMPARE(document->displayName(), QStringLiteral("Ann.tdoc"));
    QCOMPARE(document->window()->windowTitle(), QStringLiteral("Ann.tdoc[*]"));

    // Save again goes to the same file without asking.
    document->type(QStringLiteral("better in June"));
    QVERIFY(controller_->saveDocument(document));
    QVERIFY(ui_->savePaths.isEmpty());
    QCOMPARE(readAll(path), header + "better in June");

    QVERIFY(controller_->closeDocument(document));
    processDeferredDeletes();
    QVERIFY(controller_->documents().isEmpty());

    auto* reopened = static_cast<TextDocument*>(controller_->openDocumentWithContentsOfFile(path));
    QVERIFY(reopened);
    QCOMPARE(reopened->text, QStringLiteral("better in June"));
    QCOMPARE(reopened->field->text(), QStringLiteral("better in June"));
    QCOMPARE(reopened->fileType(), QStringLiteral("Text Document"));
    QVERIFY(!reopened->isDocumentEdited());
    QCOMPARE(reopened->window()->windowTitle(), QStringLiteral("Ann.tdoc[*]"));
    QCOMPARE(controller_->recentDocuments().fileNames(), QStringList{path});
}

void TestDocumentController::changeCountDrivesEditedMarker_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("notices");
    QTest::newRow("done") << QList<int>{Document::ChangeDone} << true << 1;
    QTest::newRow("done twice, undone once")
        << QList<int>{Document::ChangeDone, Document::ChangeDone, Document::ChangeUndone} << true << 1;
    QTest::newRow("done, undone") << QList<int>{Document::ChangeDone, Document::ChangeUndone} << false << 2;
    QTest::newRow("done twice, cleared")
        << QList<int>{Document::ChangeDone, Document::ChangeDone, Document::ChangeCleared} << false << 2;
    QTest::newRow("undone is a change too") << QList<int>{Document::ChangeUndone} << true << 1;
}

void TestDocumentController::changeCountDrivesEditedMarker()
{
    QFETCH(QList<int>, changes);
    QFETCH(bool, edited);
    QFETCH(int, notices);
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    QSignalSpy spy(document, &Document::documentEditedChanged);
    for (int change : changes)
        document->updateChangeCount(static_cast<Document::ChangeType>(change));
    QCOMPARE(document->isDocumentEdited(), edited);
    QCOMPARE(document->window()->isWindowModified(), edited);
    QCOMPARE(spy.count(), notices);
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
    QCOMPARE(controller_->documents().size(), 3);

    // A free number is used again; a saved document no longer holds its number.
    QVERIFY(controller_->closeDocument(second));
    processDeferredDeletes();
    ui_->savePaths = {dir_->filePath(QStringLiteral("first.tdoc"))};
    QVERIFY(controller_->saveDocument(first));
    QCOMPARE(newTextDocument()->displayName(), QStringLiteral("Untitled"));
    QCOMPARE(newTextDocument()->displayName(), QStringLiteral("Untitled 2"));
}

void TestDocumentController::openedDocumentLoadsBeforeItsWindow()
{
    const QString path = dir_->filePath(QStringLiteral("order.tdoc"));
    writeFile(path, header + "x");
    QVERIFY(controller_->openDocumentWithContentsOfFile(path));
    QCOMPARE(log_,
             (QStringList{QStringLiteral("load Text Document"), QStringLiteral("loadWindowContents"),
                          QStringLiteral("windowControllerDidLoadNib"), QStringLiteral("windowWillAppear")}));

    log_.clear();
    QVERIFY(newTextDocument());
    QCOMPARE(log_,
             (QStringList{QStringLiteral("loadWindowContents"), QStringLiteral("windowControllerDidLoadNib"),
                          QStringLiteral("windowWillAppear")}));
}

void TestDocumentController::failedSaveKeepsOldFileAndEditedState_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << "read-only"
                                      << "Permission denied";
    QTest::newRow("disk full") << "size-limit"
                               << "";
    QTest::newRow("content refused") << "throw"
                                     << "the content cannot be written";
}

void TestDocumentController::failedSaveKeepsOldFileAndEditedState()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QString folder = dir_->filePath(QStringLiteral("docs"));
    QVERIFY(QDir().mkpath(folder));
    QFile::setPermissions(dir_->path(),
                          QFile::permissions(dir_->path()) | QFile::ExeOther | QFile::ReadOther);
    ui_->savePaths = {folder + QStringLiteral("/Ann.tdoc")};
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    document->type(QStringLiteral("old"));
    QVERIFY(controller_->saveDocument(document));
    const QString path = document->fileName();
    const QByteArray old = readAll(path);
    document->type(QString(200000, QLatin1Char('n')));

    bool saved = true;
    if (fault == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
        // Root ignores permissions; checking files as another user makes the folder read-only for real.
        const bool root = geteuid() == 0;
        if (root)
            setfsuid(65534);
        saved = controller_->saveDocument(document);
        if (root)
            setfsuid(0);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (fault == QLatin1String("size-limit")) {
        // Files may grow to 4 KiB only, as on a disk that fills up during the write.
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        saved = controller_->saveDocument(document);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        document->throwOnSave = true;
        saved = controller_->saveDocument(document);
    }

    QVERIFY(!saved);
    QCOMPARE(readAll(path), old);
    QVERIFY(document->isDocumentEdited());
    QVERIFY(document->window()->isWindowModified());
    QCOMPARE(document->fileName(), path);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Ann.tdoc")});
    QCOMPARE(ui_->errors.size(), 1);
    QVERIFY2(ui_->errors.first().contains(QStringLiteral("\u201cAnn.tdoc\u201d")),
             qPrintable(ui_->errors.first()));
    const QString message = ui_->errors.first().section(QLatin1Char('|'), 1);
    QVERIFY(!message.isEmpty());
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void TestDocumentController::saveAsOntoAFileOpenElsewhereIsRefused()
{
    TextDocument* first = savedDocument(QStringLiteral("one.tdoc"), QStringLiteral("first"));
    TextDocument* second = newTextDocument();
    QVERIFY(first && second);
    second->type(QStringLiteral("second"));
    ui_->savePaths = {first->fileName()};
    QVERIFY(!controller_->saveDocument(second));
    QCOMPARE(readAll(first->fileName()), header + "first");
    QVERIFY(second->fileName().isEmpty());
    QVERIFY(second->isDocumentEdited());
    QCOMPARE(ui_->errors.size(), 1);
}

void TestDocumentController::refusedFileOpensNoWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a document") << "photo.tdoc" << QByteArray("\x89PNG\r\n\x1a\n", 8) << "damaged";
    QTest::newRow("damaged") << "cut.tdoc" << QByteArray(header + "THROW") << "record 3 is cut short";
    QTest::newRow("empty") << "empty.tdoc" << QByteArray() << "damaged";
    QTest::newRow("missing") << "missing.tdoc" << QByteArray() << "No such file";
    QTest::newRow("a folder") << "folder.tdoc" << QByteArray() << "";
}

void TestDocumentController::refusedFileOpensNoWindow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = dir_->filePath(name);
    if (name == QLatin1String("folder.tdoc"))
        QVERIFY(QDir().mkdir(path));
    else if (name != QLatin1String("missing.tdoc"))
        writeFile(path, content);

    TextDocument* other = newTextDocument();
    QVERIFY(other);
    other->type(QStringLiteral("unsaved"));
    const int windowsBefore = QApplication::topLevelWidgets().size();

    QVERIFY(!controller_->openDocumentWithContentsOfFile(path));
    processDeferredDeletes();
    QCOMPARE(controller_->documents(), QList<Document*>{other});
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QCOMPARE(other->field->text(), QStringLiteral("unsaved"));
    QVERIFY(other->isDocumentEdited());
    QCOMPARE(ui_->errors.size(), 1);
    const QString title = ui_->errors.first().section(QLatin1Char('|'), 0, 0);
    const QString message = ui_->errors.first().section(QLatin1Char('|'), 1);
    QVERIFY2(title.contains(QStringLiteral("\u201c%1\u201d").arg(name)), qPrintable(title));
    QVERIFY(!message.isEmpty());
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(controller_->recentDocuments().fileNames().isEmpty());
}

void TestDocumentController::sameFileOpenedTwiceComesToFront()
{
    const QString path = dir_->filePath(QStringLiteral("twice.tdoc"));
    writeFile(path, header + "x");
    QVERIFY(QFile::link(path, dir_->filePath(QStringLiteral("link.tdoc"))));
    Document* first = controller_->openDocumentWithContentsOfFile(path);
    QVERIFY(first);
    Document* other = newTextDocument();
    QVERIFY(other);
    first->window()->hide();
    log_.clear();

    for (const QString& alias : {path, dir_->path() + QStringLiteral("/./twice.tdoc"),
                                 dir_->filePath(QStringLiteral("link.tdoc"))}) {
        QCOMPARE(controller_->openDocumentWithContentsOfFile(alias), first);
        QVERIFY(first->window()->isVisible());
    }
    QCOMPARE(controller_->documents().size(), 2);
    QVERIFY(!log_.contains(QStringLiteral("load Text Document")));
}

void TestDocumentController::closeAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("fileAfter");
    using C = DocumentUserInterface::SaveChoice;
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
    const QString path = dir_->filePath(QStringLiteral("close.tdoc"));
    TextDocument* document = nullptr;
    if (untitled) {
        document = newTextDocument();
        QVERIFY(document);
        writeFile(path, header + "old");
        ui_->savePaths = {path};
    } else {
        document = savedDocument(QStringLiteral("close.tdoc"), QStringLiteral("old"));
        QVERIFY(document);
    }
    if (edited)
        document->type(QStringLiteral("new"));
    if (answer >= 0)
        ui_->saveAnswers = {DocumentUserInterface::SaveChoice(answer)};
    QPointer<Document> watch(document);
    QPointer<QMainWindow> window(document->window());

    // Through the window's own close (title bar), as the user closes it.
    QCOMPARE(window->close(), closed);
    processDeferredDeletes();
    QCOMPARE(ui_->askedToSave.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(ui_->askedToSave.first(),
                 untitled ? QStringLiteral("Untitled") : QStringLiteral("close.tdoc"));
    QCOMPARE(watch.isNull(), closed);
    QCOMPARE(window.isNull(), closed);
    QCOMPARE(controller_->documents().size(), closed ? 0 : 1);
    QCOMPARE(readAll(path), fileAfter);
}

void TestDocumentController::quitAsksForEachEditedDocument_data()
{
    using C = DocumentUserInterface::SaveChoice;
    QTest::addColumn<QList<C>>("answers");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("firstFile");
    QTest::newRow("save, don't save")
        << QList<C>{C::Save, C::DontSave} << true << 2 << QByteArray(header + "A2");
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
    TextDocument* b = newTextDocument();
    QVERIFY(clean && b);
    a->type(QStringLiteral("A2"));
    b->type(QStringLiteral("B"));
    ui_->saveAnswers = answers;

    QCOMPARE(controller_->quit(), quits);
    processDeferredDeletes();
    QCOMPARE(ui_->askedToSave.size(), questions);
    QVERIFY(!ui_->askedToSave.contains(QStringLiteral("clean.tdoc")));
    QCOMPARE(readAll(aPath), firstFile);
    QCOMPARE(controller_->documents().size(), quits ? 0 : 3);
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
    document->type(QStringLiteral("typed"));
    writeFile(document->fileName(), fileNow);
    // What the document holds itself, apart from what its window shows.
    document->text = QStringLiteral("typed");
    ui_->revertAnswer = confirm;

    QCOMPARE(controller_->revertDocumentToSaved(document), !editedAfter);
    QCOMPARE(ui_->revertQuestions, 1);
    QCOMPARE(document->text, textAfter);
    QCOMPARE(document->field->text(), textAfter);
    QCOMPARE(document->isDocumentEdited(), editedAfter);
    QCOMPARE(ui_->errors.size(), errors);
    if (errors)
        QVERIFY(ui_->errors.first().contains(QStringLiteral("\u201crevert.tdoc\u201d")));
}

void TestDocumentController::failingWindowSetUpIsReportedAndOpensNothing()
{
    const QString path = dir_->filePath(QStringLiteral("nib.tdoc"));
    writeFile(path, header + "x");
    TextDocument::failWindowSetUp = true;
    QVERIFY(!controller_->openDocumentWithContentsOfFile(path));
    QVERIFY(!controller_->newDocument());
    processDeferredDeletes();
    QVERIFY(controller_->documents().isEmpty());
    QCOMPARE(failures_.size(), 2);
    QVERIFY2(failures_.first().contains(QStringLiteral("Value==Nil")), qPrintable(failures_.first()));
    QVERIFY(failures_.first().contains(QStringLiteral("line 12")));
    failures_.clear();
}

void TestDocumentController::guardedReportsExceptions()
{
    int ran = 0;
    QVERIFY(guarded(nullptr, QStringLiteral("Adding"), [&] { ++ran; }));
    QVERIFY(!guarded(nullptr, QStringLiteral("Sorting"), [&] {
        ++ran;
        throw std::out_of_range("index 7 is past the end");
    }));
    QVERIFY(!guarded(nullptr, QStringLiteral("Drawing"), [&] { throw 42; }));
    QCOMPARE(ran, 2);
    QCOMPARE(failures_.size(), 2);
    QCOMPARE(failures_.at(0), QStringLiteral("Sorting|index 7 is past the end"));
    QVERIFY(failures_.at(1).startsWith(QStringLiteral("Drawing|")));
    failures_.clear();
}

void TestDocumentController::recentDocumentsListExistingFilesNewestFirst()
{
    RecentDocuments& recent = controller_->recentDocuments();
    QStringList paths;
    for (int i = 0; i < RecentDocuments::maximumCount + 2; ++i) {
        paths.append(QFileInfo(dir_->filePath(QStringLiteral("r%1.tdoc").arg(i))).absoluteFilePath());
        writeFile(paths.last(), header);
        recent.noteNewRecentDocument(paths.last());
    }
    recent.noteNewRecentDocument(paths.at(5));
    QStringList expected;
    expected << paths.at(5);
    for (int i = paths.size() - 1; expected.size() < RecentDocuments::maximumCount; --i) {
        if (i != 5)
            expected << paths.at(i);
    }
    QCOMPARE(recent.fileNames(), expected);

    QVERIFY(QFile::remove(paths.at(11)));
    expected.removeAll(paths.at(11));
    QCOMPARE(recent.fileNames(), expected);
    // The list lives apart from the application's user defaults.
    QVERIFY(!QSettings().contains(QStringLiteral("RecentDocuments")));

    recent.clear();
    QVERIFY(RecentDocuments().fileNames().isEmpty());
}

namespace {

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
    const QString other = dir_->filePath(QStringLiteral("other.tdoc"));
    writeFile(other, header + "o");
    controller_->recentDocuments().noteNewRecentDocument(other);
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
    actionWithShortcut(file, QKeySequence(QStringLiteral("Ctrl+S")))->trigger();
    QCOMPARE(readAll(document->fileName()), header + "via menu");

    QMenu* recent = menuTitled(document->window(), QStringLiteral("Open &Recent"));
    QVERIFY(recent);
    emit recent->aboutToShow();
    QStringList texts;
    for (QAction* action : recent->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    // The save just made put its file first again.
    QCOMPARE(texts, (QStringList{QStringLiteral("menu.tdoc"), QStringLiteral("other.tdoc"),
                                 QStringLiteral("--"), QStringLiteral("Clear Menu")}));
    recent->actions().at(1)->trigger();
    QCOMPARE(controller_->documents().size(), 2);
    QCOMPARE(controller_->documents().last()->displayName(), QStringLiteral("other.tdoc"));

    recent->actions().last()->trigger();
    QVERIFY(controller_->recentDocuments().fileNames().isEmpty());
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), 1);
    QVERIFY(!recent->actions().first()->isEnabled());
}

void TestDocumentController::dialogsFollowTheExtensionDefault()
{
    const QString path = dir_->filePath(QStringLiteral("picked.tdoc"));
    writeFile(path, header + "p");
    ui_->openPaths = {path};
    controller_->openDocument();
    QCOMPARE(controller_->documents().size(), 1);
    QVERIFY(ui_->filters.last().startsWith(QStringLiteral("Text Document (*.tdoc)")));

    // A value the user stored wins over the registered one, in the dialogs and in the name Save adds.
    UserDefaults::standardUserDefaults().setObject(QStringLiteral(".mine"), QStringLiteral("Text Extension"));
    TextDocument* document = newTextDocument();
    QVERIFY(document);
    ui_->savePaths = {dir_->filePath(QStringLiteral("Bob"))};
    const bool saved = controller_->saveDocument(document);
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("Text Extension"));
    QVERIFY(saved);
    QVERIFY2(ui_->filters.last().startsWith(QStringLiteral("Text Document (*.mine)")),
             qPrintable(ui_->filters.last()));
    QVERIFY2(ui_->suggestedPaths.last().endsWith(QStringLiteral("/Untitled.mine")),
             qPrintable(ui_->suggestedPaths.last()));
    QCOMPARE(QFileInfo(document->fileName()).fileName(), QStringLiteral("Bob.mine"));
}

void TestDocumentController::startUpOpensNamedFilesOrOneNewDocument()
{
    const QString good = dir_->filePath(QStringLiteral("good.tdoc"));
    writeFile(good, header + "g");
    const QString bad = dir_->filePath(QStringLiteral("bad.tdoc"));
    writeFile(bad, "junk");
    controller_.reset();
    processDeferredDeletes();

    struct Case
    {
        QStringList files;
        QStringList names;
        int errors;
    };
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
    controller_.reset();
    ApplicationDescription description;
    description.documentTypes = {DocumentType{QStringLiteral("Text Document"), QStringLiteral("TextDocument"),
                                              [] { return new TextDocument; },
                                              QStringLiteral("Text Extension")}};
    description.loadMainInterface = [](QObject* owner) {
        (new InterfaceObject(owner))->fail = true;
        new InterfaceObject(owner);
        new QObject(owner);
    };
    InterfaceObject::awoken = 0;
    ApplicationLaunch launch(description);
    launch.documentController()->setUserInterface(std::make_unique<ScriptedUserInterface>());
    launch.loadMainInterface();
    QCOMPARE(launch.mainInterfaceObjects().size(), 3);
    // Each object is woken once, the failing one included, and the failure does not stop the others.
    QCOMPARE(InterfaceObject::awoken, 2);
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.first().contains(QStringLiteral("the interface is incomplete")),
             qPrintable(failures_.first()));
    failures_.clear();
    launch.openStartupDocuments({});
    QCOMPARE(launch.documentController()->documents().size(), 1);
}

QTEST_MAIN(TestDocumentController)
#include "tst_DocumentController.moc"
