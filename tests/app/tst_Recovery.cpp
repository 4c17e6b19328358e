// Recovery after a crash, with Pelion's own document: a real Pelion process opens a patient file, the
// user types a new identifier, and once its recovery copy is on disk the process is killed with
// SIGKILL. The next start offers the copy by the identifier and the original file: Restore brings the
// typed identifier back as an unsaved document of that file, Discard deletes the copy. The original
// file is never written by either run.
#include "app/MainInterface.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

const char* const kChildFlag = "--edit-then-wait";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList recoveryCopies(const QString& folder)
{
    QStringList copies;
    QDirIterator it(folder, {QStringLiteral("*.pelion")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies.append(it.next());
    return copies;
}

// The process to be killed: Pelion with the file open; types the identifier, and says "ready" once the
// recovery copy exists.
int editThenWait(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QString state = QString::fromLocal8Bit(argv[3]);
    ApplicationLaunch launch(pelionApplicationDescription());
    launch.loadMainInterface();
    launch.startDocumentSafety(state);
    launch.openStartupDocuments({file});
    Document* document = launch.documentController()->documentForFileName(file);
    auto* field =
        document ? document->window()->findChild<QLineEdit*>(QStringLiteral("referenceIDField")) : nullptr;
    if (!field)
        return 2;
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("CF-0042"));
    // Return ends the typing: the identifier is in the record, one undo step.
    QTest::keyClick(field, Qt::Key_Return);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (recoveryCopies(state).isEmpty())
            return;
        poll.stop();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    poll.start(20);
    return QApplication::exec();
}

class AnsweringInterface : public DocumentUserInterface
{
public:
    RecoveryChoice answer = RecoveryChoice::Later;
    QStringList questions;

    RecoveryChoice askToRestore(QWidget*, const QString& identifier, const QString& originalFile,
                                const QString&, const QDateTime&) override
    {
        questions.append(identifier + QLatin1Char('|') + originalFile);
        return answer;
    }
};

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedPelionsEditIsOffered_data();
    void killedPelionsEditIsOffered();

private:
    QTemporaryDir m_dir;
};

void TestRecovery::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestRecovery::killedPelionsEditIsOffered_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("restore") << int(DocumentUserInterface::RecoveryChoice::Restore);
    QTest::newRow("discard") << int(DocumentUserInterface::RecoveryChoice::Discard);
}

void TestRecovery::killedPelionsEditIsOffered()
{
    QFETCH(int, answer);
    const QString state = m_dir.filePath(QStringLiteral("state-%1").arg(answer));
    const QString original = m_dir.filePath(QStringLiteral("patient-%1.pelion").arg(answer));
    QVERIFY(QFile::copy(QFINDTESTDATA("../data/patient-v2.typedstream"), original));
    const QString file = QFileInfo(original).canonicalFilePath();
    const QByteArray bytes = readAll(file);

    QProcess pelion;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Not the 30 seconds of a real session.
    environment.insert(QStringLiteral("PELION_AUTOSAVE_INTERVAL_MS"), QStringLiteral("100"));
    pelion.setProcessEnvironment(environment);
    pelion.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pelion.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildFlag), file, state});
    QVERIFY(pelion.waitForStarted(10000));
    QVERIFY2(pelion.waitForReadyRead(30000), "the edited copy never appeared");
    QCOMPARE(pelion.readLine().trimmed(), QByteArray("ready"));
    ::kill(pid_t(pelion.processId()), SIGKILL);
    QVERIFY(pelion.waitForFinished(10000));
    QCOMPARE(pelion.exitStatus(), QProcess::CrashExit);
    QCOMPARE(recoveryCopies(state).size(), 1);
    QCOMPARE(readAll(file), bytes);

    // The next start.
    {
        ApplicationLaunch launch(pelionApplicationDescription());
        DocumentController* controller = launch.documentController();
        auto ui = std::make_unique<AnsweringInterface>();
        AnsweringInterface* answering = ui.get();
        answering->answer = DocumentUserInterface::RecoveryChoice(answer);
        controller->setUserInterface(std::move(ui));
        launch.loadMainInterface();
        launch.startDocumentSafety(state);
        QCOMPARE(answering->questions, QStringList{QStringLiteral("CF-0042|") + file});
        if (answering->answer == DocumentUserInterface::RecoveryChoice::Restore) {
            QCOMPARE(controller->documents().size(), 1);
            Document* restored = controller->documents().first();
            QCOMPARE(restored->fileName(), file);
            QCOMPARE(restored->documentIdentifier(), QStringLiteral("CF-0042"));
            QVERIFY(restored->isDocumentEdited());
            QCOMPARE(recoveryCopies(state).size(), 1);
            // Saving makes the file hold the typing and the copy go.
            QVERIFY(controller->saveDocument(restored));
            QVERIFY(recoveryCopies(state).isEmpty());
            QVERIFY(readAll(file).contains("CF-0042"));
        } else {
            QVERIFY(controller->documents().isEmpty());
            QVERIFY(recoveryCopies(state).isEmpty());
            QCOMPARE(readAll(file), bytes);
        }
        QVERIFY(controller->quit());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0)
        return editThenWait(argc, argv);
    QApplication application(argc, argv);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Recovery.moc"
