// One running Pelion per user session: on a private session bus, a second start of the real program
// hands its files (relative names included) to the running instance and ends, and a file already open
// there comes to the front instead of opening twice; without a bus, or when the owner of the name does
// not answer, a start runs alone.
#include "app/MainInterface.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/SingleInstance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kId = QStringLiteral("org.pelion.Pelion");

bool nameOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kId).value();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startRunsAloneWithoutAnAnsweringInstance_data();
    void startRunsAloneWithoutAnAnsweringInstance();
    void secondStartHandsItsFilesToTheRunningInstance();
    void twoProgramsOnOneFile();

private:
    // Starts the real program in folder with arguments; it inherits the private bus.
    void startPelion(QProcess& process, const QStringList& arguments);
    QString patientFile(const QString& name);

    QTemporaryDir m_dir;
};

void TestSingleInstance::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("No session bus (the test runs inside dbus-run-session)");
}

void TestSingleInstance::init()
{
    QVERIFY(!nameOwned());
}

void TestSingleInstance::startPelion(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir.filePath(QStringLiteral("state")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(PELION_PROGRAM), arguments);
    QVERIFY(process.waitForStarted(10000));
}

QString TestSingleInstance::patientFile(const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QFINDTESTDATA("../data/patient-v2.typedstream"), path))
        return {};
    return QFileInfo(path).canonicalFilePath();
}

void TestSingleInstance::startRunsAloneWithoutAnAnsweringInstance_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no session bus") << "no bus";
    QTest::newRow("name owned by a program that does not answer") << "silent owner";
    QTest::newRow("name free") << "free";
}

void TestSingleInstance::startRunsAloneWithoutAnAnsweringInstance()
{
    QFETCH(QString, situation);
    const QString silentName = QStringLiteral("silent");
    if (situation == QLatin1String("silent owner")) {
        QDBusConnection silent = QDBusConnection::connectToBus(QDBusConnection::SessionBus, silentName);
        QVERIFY(silent.registerService(kId));
    }
    const QDBusConnection bus =
        situation == QLatin1String("no bus")
            ? QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                                m_dir.filePath(QStringLiteral("no-bus")),
                                            QStringLiteral("nobus"))
            : QDBusConnection::sessionBus();
    {
        SingleInstance instance(kId, bus);
        QSignalSpy opened(&instance, &SingleInstance::openRequested);
        const SingleInstance::Role role = instance.start({QStringLiteral("relative.pelion")});
        QCOMPARE(role, situation == QLatin1String("free") ? SingleInstance::Role::Primary
                                                          : SingleInstance::Role::Alone);
        QVERIFY(opened.isEmpty());
    }
    QDBusConnection::disconnectFromBus(silentName);
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
    // The primary gives its name back when it ends.
    QTRY_VERIFY(!nameOwned());
}

void TestSingleInstance::secondStartHandsItsFilesToTheRunningInstance()
{
    const QString first = patientFile(QStringLiteral("first.pelion"));
    const QString second = patientFile(QStringLiteral("second.pelion"));
    const QString third = patientFile(QStringLiteral("third.pelion"));
    QVERIFY(!first.isEmpty() && !second.isEmpty() && !third.isEmpty());

    // This test process is the running Pelion.
    ApplicationLaunch launch(pelionApplicationDescription());
    QVERIFY(!launch.handOverToRunningInstance({first, second}));
    QVERIFY(nameOwned());
    launch.loadMainInterface();
    launch.openStartupDocuments({first, second});
    DocumentController* controller = launch.documentController();
    QCOMPARE(controller->documents().size(), 2);
    Document* firstDocument = controller->documentForFileName(first);
    QVERIFY(firstDocument);
    controller->documentForFileName(second)->window()->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), controller->documentForFileName(second)->window());

    // A second start of the program with one open file (by a relative name) and one new one.
    QProcess later;
    QSignalSpy finished(&later, &QProcess::finished);
    startPelion(later, {QStringLiteral("first.pelion"), QStringLiteral("./third.pelion")});
    QVERIFY(finished.wait(20000));
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(controller->documents().size(), 3);
    QVERIFY(controller->documentForFileName(third));

    // Started again with only the first file: nothing new opens, the first comes to the front.
    QProcess again;
    QSignalSpy againFinished(&again, &QProcess::finished);
    startPelion(again, {first});
    QVERIFY(againFinished.wait(20000));
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(controller->documents().size(), 3);
    QTRY_COMPARE(QApplication::activeWindow(), firstDocument->window());

    QVERIFY(controller->quit());
}

void TestSingleInstance::twoProgramsOnOneFile()
{
    const QString file = patientFile(QStringLiteral("shared.pelion"));
    QVERIFY(!file.isEmpty());
    QProcess running;
    startPelion(running, {file});
    QTRY_VERIFY_WITH_TIMEOUT(nameOwned(), 20000);

    QProcess second;
    startPelion(second, {QStringLiteral("shared.pelion")});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The first one still runs and still owns the name.
    QCOMPARE(running.state(), QProcess::Running);
    QVERIFY(nameOwned());

    running.terminate();
    QVERIFY(running.waitForFinished(10000));
    QTRY_VERIFY(!nameOwned());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
