// Start-up with Pelion's own description: the application controller registers the file extension
// default as a fallback that a user value overrides, and a launch and quit writes no default.
#include "app/MainInterface.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {
const QString key = QStringLiteral("DataFile Extension");
}

class TestBRAppController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void launchRegistersExtensionWithoutWritingIt_data();
    void launchRegistersExtensionWithoutWritingIt();
};

void TestBRAppController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelion"));
    QCoreApplication::setApplicationName(QStringLiteral("Pelion"));
    // Only the test's own settings folder is ever touched.
    QVERIFY(QSettings().fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")) ||
            QSettings().fileName().contains(QStringLiteral("qttest")));
}

void TestBRAppController::launchRegistersExtensionWithoutWritingIt_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << QString() << "pelion";
    QTest::newRow("user value wins") << "brf"
                                     << "brf";
    QTest::newRow("user value equal to the default") << "pelion"
                                                     << "pelion";
}

void TestBRAppController::launchRegistersExtensionWithoutWritingIt()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // Forget what an earlier launch in this process registered, and set the user's own value.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{key, QVariant()}});
    QFile::remove(QSettings().fileName());
    if (!stored.isNull())
        defaults.setObject(stored, key);
    defaults.synchronize();
    QCOMPARE(defaults.stringForKey(key), stored);
    const bool fileBefore = QFile::exists(QSettings().fileName());

    {
        ApplicationLaunch launch(pelionApplicationDescription());
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Pelion"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Pelion"));
        launch.loadMainInterface();
        QCOMPARE(defaults.stringForKey(key), expected);
        // The machinery names the patient document type's files by the default.
        DocumentController* controller = launch.documentController();
        QCOMPARE(controller->fileExtensionOfType(controller->documentTypes().first().name), expected);

        launch.openStartupDocuments({});
        QCOMPARE(controller->documents().size(), 1);
        QCOMPARE(controller->documents().first()->displayName(), QStringLiteral("Untitled"));
        QVERIFY(controller->quit());
        QVERIFY(controller->documents().isEmpty());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    defaults.synchronize();

    QCOMPARE(QFile::exists(QSettings().fileName()), fileBefore);
    QSettings settings;
    QCOMPARE(settings.contains(key), !stored.isNull());
    if (!stored.isNull())
        QCOMPARE(settings.value(key).toString(), stored);
    QCOMPARE(defaults.stringForKey(key), expected);
}

QTEST_MAIN(TestBRAppController)
#include "tst_BRAppController.moc"
