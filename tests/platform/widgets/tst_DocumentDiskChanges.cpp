// A document's file changed by another program: a save over it asks (Overwrite / Save As / Cancel)
// and does what was chosen; a save of an untouched, merely touched or removed file does not ask; and an
// unedited document whose file changes (rewritten in place or replaced by a rename) offers to reload,
// while an edited one is left for its save to ask.
#include "SafetyTestSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Guarded.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace safety;

// Each test function, or each data row of one, gets its own directory, controller and scripted
// user interface from init(). The scripted interface answers questions from lists filled by the
// test and records what it was asked, so a test checks both the result and the exact questions.
class TestDocumentDiskChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveChecksTheFileOnDisk_data();
    void saveChecksTheFileOnDisk();
    void ownSavesAndRevertsAreNotChanges();
    void unchangedDocumentOffersReload_data();
    void unchangedDocumentOffersReload();
    void editedDocumentIsNotOfferedReload();

private:
    TextDocument* openFile(const QString& name, const QByteArray& content);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    // Not owned: init() moves the owning pointer into the controller, so this must not be used
    // once cleanup() has reset the controller.
    ScriptedUserInterface* m_ui = nullptr;
};

void TestDocumentDiskChanges::initTestCase()
{
    // Sends QStandardPaths locations to test directories, so the user's own settings and data stay
    // untouched.
    QStandardPaths::setTestModeEnabled(true);
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("Text Extension"), QStringLiteral("tdoc")}});
    // QFAIL returns from the lambda only. The failure is recorded against the running test, but
    // the code that reported it carries on.
    setFailureReporter([](QWidget*, const QString& what, const QString& reason) {
        QFAIL(qPrintable(what + QLatin1Char('|') + reason));
    });
}

void TestDocumentDiskChanges::init()
{
    // Assigning the new directory deletes the one of the previous test. By then cleanup() has
    // already destroyed the controller whose documents lived in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<DocumentController>();
    auto ui = std::make_unique<ScriptedUserInterface>();
    // Taken before the move, because ui is null afterwards.
    m_ui = ui.get();
    m_controller->setUserInterface(std::move(ui));
    m_controller->registerDocumentType(textType());
}

void TestDocumentDiskChanges::cleanup()
{
    // A static flag outlives the test that set it. It is reset here rather than at the end of the
    // test, since a failing check returns early but cleanup() still runs.
    TextDocument::decodeBesideWindow = false;
    m_controller.reset();
    // Destroys what was handed to deleteLater() during the teardown; otherwise it could live on
    // into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes the file first and then opens it through the controller. Returns null if the write fails,
// so callers check the result before use. The static_cast is unchecked and relies on textType()
// being the only type init() registers.
TextDocument* TestDocumentDiskChanges::openFile(const QString& name, const QByteArray& content)
{
    const QString path = m_dir->filePath(name);
    if (!writeFile(path, content))
        return nullptr;
    return static_cast<TextDocument*>(m_controller->openDocumentWithContentsOfFile(path));
}

void TestDocumentDiskChanges::saveChecksTheFileOnDisk_data()
{
    // A shell script that gets the document's path as $1; an empty string means that no other
    // program runs. The column fileAfter is the content expected at the original path, even when
    // the save went elsewhere.
    QTest::addColumn<QString>("otherProgram");
    QTest::addColumn<QList<DocumentUserInterface::ChangedFileChoice>>("answers");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<bool>("savedElsewhere");
    QTest::addColumn<bool>("decodedBeside");
    using C = DocumentUserInterface::ChangedFileChoice;
    const QByteArray mine = kHeader + "mine";
    const QByteArray theirs = kHeader + "theirs, same size? no";
    // What the other program does between the open and the save, in a shell of its own.
    const QString rewrite = QStringLiteral("printf 'TESTDOC\\ntheirs, same size? no' > \"$1\"");
    QTest::newRow("untouched") << QString() << QList<C>{} << false << true << mine << false << false;
    // The time moves by an hour but the bytes stay the same, so a newer time alone must not raise
    // the question.
    QTest::newRow("only touched") << QStringLiteral("touch -d '+1 hour' \"$1\"") << QList<C>{} << false
                                  << true << mine << false << false;
    // With the file gone there is nothing of another program to lose: the save writes it again
    // without asking.
    QTest::newRow("removed") << QStringLiteral("rm \"$1\"") << QList<C>{} << false << true << mine << false
                             << false;
    QTest::newRow("changed, overwrite")
        << rewrite << QList<C>{C::Overwrite} << true << true << mine << false << false;
    QTest::newRow("changed, cancel") << rewrite << QList<C>{C::Cancel} << true << false << theirs << false
                                     << false;
    // The save succeeds, yet the original path keeps the other program's content; "mine" goes only
    // to the new path.
    QTest::newRow("changed, save as")
        << rewrite << QList<C>{C::SaveAs} << true << true << theirs << true << false;
    // Same size, same second: only the content hash shows the change.
    QTest::newRow("same size, cancel")
        << QStringLiteral("printf 'TESTDOC\\nTHEIRS' > \"$1\"; touch -r \"$1.ref\" \"$1\"")
        << QList<C>{C::Cancel} << true << false << kHeader + "THEIRS" << false << false;
    // The file's identity taken while the window was built, as the content was decoded.
    QTest::newRow("untouched, decoded beside the window")
        << QString() << QList<C>{} << false << true << mine << false << true;
    // "theirs" and "THEIRS" are both six bytes after the same header, and touch -r copies the time
    // of the .ref file back. Size and time therefore give no hint, also when the identity was
    // taken on the other opening path.
    QTest::newRow("same size, cancel, decoded beside the window")
        << QStringLiteral("printf 'TESTDOC\\nTHEIRS' > \"$1\"; touch -r \"$1.ref\" \"$1\"")
        << QList<C>{C::Cancel} << true << false << kHeader + "THEIRS" << false << true;
}

void TestDocumentDiskChanges::saveChecksTheFileOnDisk()
{
    QFETCH(QString, otherProgram);
    QFETCH(QList<DocumentUserInterface::ChangedFileChoice>, answers);
    QFETCH(bool, asked);
    QFETCH(bool, saved);
    QFETCH(QByteArray, fileAfter);
    QFETCH(bool, savedElsewhere);
    QFETCH(bool, decodedBeside);

    // Set before openFile(), as it concerns how the content is decoded during opening.
    TextDocument::decodeBesideWindow = decodedBeside;
    TextDocument* document = openFile(QStringLiteral("patient.tdoc"), kHeader + "theirs");
    QVERIFY(document);
    const QString path = document->fileName();
    // The reference file lends its modification time to the "same size" scripts. It has to be
    // copied before the other program runs.
    QVERIFY(QFile::copy(path, path + QStringLiteral(".ref")));
    document->type(QStringLiteral("mine"));
    if (!otherProgram.isEmpty()) {
        QProcess other;
        // With sh -c, the first argument after the script becomes $0 and the next one $1, hence
        // the extra "sh" before the path.
        other.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), otherProgram, QStringLiteral("sh"), path});
        QVERIFY(other.waitForFinished(10000));
        // A script that failed would leave the file as it was, and the row would then test the
        // wrong case.
        QCOMPARE(other.exitCode(), 0);
    }
    m_ui->changedFileAnswers = answers;
    const QString elsewhere = m_dir->filePath(QStringLiteral("patient copy.tdoc"));
    // Offered in each row, though only a Save As should use it; the check that the file exists
    // shows whether it was used.
    m_ui->savePaths = {elsewhere};

    QCOMPARE(m_controller->saveDocument(document), saved);
    // Comparing the whole list also catches a question asked twice or about another file.
    QCOMPARE(m_ui->changedFileQuestions, asked ? QStringList{QStringLiteral("patient.tdoc")} : QStringList{});
    QCOMPARE(readAll(path), fileAfter);
    QCOMPARE(QFileInfo::exists(elsewhere), savedElsewhere);
    if (savedElsewhere) {
        QCOMPARE(readAll(elsewhere), kHeader + "mine");
        // After Save As the document belongs to the new file. The canonical path is compared
        // because the temporary directory may be reached through a symbolic link.
        QCOMPARE(document->fileName(), QFileInfo(elsewhere).canonicalFilePath());
    }
    // A cancelled save must leave the document edited, so that the typed text still counts as
    // unsaved.
    QCOMPARE(document->isDocumentEdited(), !saved);
    QVERIFY(m_ui->errors.isEmpty());
}

void TestDocumentDiskChanges::ownSavesAndRevertsAreNotChanges()
{
    TextDocument* document = openFile(QStringLiteral("own.tdoc"), kHeader + "one");
    QVERIFY(document);
    // The second round matters: it would ask if the first save had not renewed what the document
    // remembers of its file.
    for (const char* text : {"two", "three"}) {
        document->type(QString::fromLatin1(text));
        QVERIFY(m_controller->saveDocument(document));
    }
    // A revert reads the file anew: what it read is what the next save compares with.
    QVERIFY(writeFile(document->fileName(), kHeader + "four, from elsewhere"));
    document->type(QStringLiteral("scratch"));
    QVERIFY(m_controller->revertDocumentToSaved(document));
    QCOMPARE(document->text, QStringLiteral("four, from elsewhere"));
    document->type(QStringLiteral("five"));
    QVERIFY(m_controller->saveDocument(document));
    // Covers all three saves above, including the one after the revert.
    QVERIFY(m_ui->changedFileQuestions.isEmpty());
    QCOMPARE(readAll(document->fileName()), kHeader + "five");
}

void TestDocumentDiskChanges::unchangedDocumentOffersReload_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::addColumn<bool>("accept");
    QTest::newRow("rewritten in place, reload") << false << true;
    QTest::newRow("rewritten in place, keep") << false << false;
    QTest::newRow("replaced by a rename, reload") << true << true;
}

void TestDocumentDiskChanges::unchangedDocumentOffersReload()
{
    QFETCH(bool, byRename);
    QFETCH(bool, accept);
    m_controller->setWatchesDocumentFiles(true);
    TextDocument* document = openFile(QStringLiteral("watched.tdoc"), kHeader + "as opened");
    QVERIFY(document);
    const QString path = document->fileName();
    // The document's own save is no change from elsewhere.
    document->type(QStringLiteral("saved here"));
    QVERIFY(m_controller->saveDocument(document));
    // That no question comes cannot be polled for, so the event loop runs for a fixed time in
    // which a wrong one could appear.
    QTest::qWait(600);
    QVERIFY(m_ui->reloadQuestions.isEmpty());

    m_ui->reloadAnswers = {accept};
    const QByteArray theirs = kHeader + "written by another program";
    if (byRename) {
        const QString temporary = m_dir->filePath(QStringLiteral(".watched.tdoc.new"));
        QVERIFY(writeFile(temporary, theirs));
        // rename() replaces an existing target in one step, whereas QFile::rename() refuses to
        // overwrite. The path then names a different file, which a watch tied to the old one would
        // lose.
        QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
    } else {
        QVERIFY(writeFile(path, theirs));
    }
    // Polls while events run, since the change is noticed some time after the write.
    QTRY_COMPARE(m_ui->reloadQuestions, QStringList{QStringLiteral("watched.tdoc")});
    QCOMPARE(document->text,
             accept ? QStringLiteral("written by another program") : QStringLiteral("saved here"));
    QCOMPARE(document->field->text(), document->text);
    // Neither answer makes the document edited: reloading takes the new content, and keeping adds
    // no typing.
    QVERIFY(!document->isDocumentEdited());

    // Asked once for each new state of the file; a later change asks again.
    QTest::qWait(600);
    QCOMPARE(m_ui->reloadQuestions.size(), 1);
    // After a rename this write goes to the new file, so a second question proves that the watch
    // still follows the path.
    QVERIFY(writeFile(path, kHeader + "and again"));
    QTRY_COMPARE(m_ui->reloadQuestions.size(), 2);

    // Kept the own version: the save still knows the file is not the one it read.
    if (!accept) {
        // Declining the reload must not count as having read the new content, or this save would
        // silently overwrite it.
        document->type(QStringLiteral("mine"));
        m_ui->changedFileAnswers = {DocumentUserInterface::ChangedFileChoice::Cancel};
        QVERIFY(!m_controller->saveDocument(document));
        QCOMPARE(m_ui->changedFileQuestions.size(), 1);
    }
}

void TestDocumentDiskChanges::editedDocumentIsNotOfferedReload()
{
    m_controller->setWatchesDocumentFiles(true);
    TextDocument* document = openFile(QStringLiteral("edited.tdoc"), kHeader + "as opened");
    TextDocument* bystander = openFile(QStringLiteral("bystander.tdoc"), kHeader + "other");
    QVERIFY(document && bystander);
    // Typed before the file changes, so the document is already edited when the watch looks.
    document->type(QStringLiteral("typing"));
    QVERIFY(writeFile(document->fileName(), kHeader + "theirs"));
    // The bystander's change shows that the watch looked, and it asked only about that one.
    m_ui->reloadAnswers = {false};
    QVERIFY(writeFile(bystander->fileName(), kHeader + "bystander changed"));
    QTRY_COMPARE(m_ui->reloadQuestions, QStringList{QStringLiteral("bystander.tdoc")});
    QCOMPARE(document->field->text(), QStringLiteral("typing"));
    QVERIFY(document->isDocumentEdited());
    // The question withheld by the watch comes now, at the save, and Overwrite lets the typed text
    // replace "theirs".
    m_ui->changedFileAnswers = {DocumentUserInterface::ChangedFileChoice::Overwrite};
    QVERIFY(m_controller->saveDocument(document));
    QCOMPARE(m_ui->changedFileQuestions, QStringList{QStringLiteral("edited.tdoc")});
    QCOMPARE(readAll(document->fileName()), kHeader + "typing");
}

QTEST_MAIN(TestDocumentDiskChanges)
#include "tst_DocumentDiskChanges.moc"
