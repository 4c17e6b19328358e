/*
 * Tests Workspace against a real session bus and real data directories: listing applications,
 * mapping an identifier to an object path, and launching by identifier. The launch tests cover
 * three routes in order of preference: activating the owner of the bus name, running the desktop
 * file, and letting the bus start the service. A launch that starts a program is seen by the
 * marker file it leaves in m_markers. These markers stay between tests, so the declaration order
 * matters: the activation test must run before the desktop marker exists, and the desktop test
 * before the service marker does.
 */
#include "platform/link/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a running application exports: org.freedesktop.Application, counting activations.
class ActivationCounter : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    int activations = 0;
    QVariantMap lastPlatformData;

public slots:
    // The slot's name and its single map argument form the D-Bus method under the interface name
    // given above, so renaming either would leave an Activate call unanswered.
    void Activate(const QVariantMap& platformData)
    {
        ++activations;
        lastPlatformData = platformData;
    }
};

// Creates missing parent directories first, because QFile does not. Returns false when the file
// cannot be opened or the write is short.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runningApplicationsAreTheBusNames();
    void applicationObjectPath_data();
    void applicationObjectPath();
    void runningApplicationIsActivated();
    void desktopFileIsLaunched();
    void busActivationIsTheLastResort();
    void invalidIdentifierAsksNothing_data();
    void invalidIdentifierAsksNothing();

private:
    QString m_dataHome;
    // Lives as long as the test object and is not emptied between tests, so a marker left by one
    // test is visible to the later ones.
    QTemporaryDir m_markers;
};

void TestWorkspace::initTestCase()
{
    // A failure in initTestCase keeps the test functions from running at all.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
    m_dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable and the user's default data directory are both refused, because the steps
    // below overwrite and remove entries there.
    QVERIFY2(!m_dataHome.isEmpty() && m_dataHome != QDir::homePath() + QStringLiteral("/.local/share"),
             "needs a private XDG_DATA_HOME");
    QVERIFY(m_markers.isValid());
    // Both kinds of launch leave a marker file; neither application really starts.
    QVERIFY(writeFile(m_dataHome + QStringLiteral("/applications/org.example.Desktop.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Desktop\nExec=/usr/bin/touch " +
                          m_markers.filePath(QStringLiteral("desktop-launched")).toUtf8() + "\n"));
    // A leftover desktop file would give org.example.Service another way to start, while the
    // last-resort test needs the bus service file to be the only one. If there is no such file,
    // remove just returns false.
    QFile::remove(m_dataHome + QStringLiteral("/applications/org.example.Service.desktop"));
    // The touch command exits without claiming org.example.Service, so the marker, not an owner of
    // the name, shows that the bus started it.
    QVERIFY(writeFile(m_dataHome + QStringLiteral("/dbus-1/services/org.example.Service.service"),
                      "[D-BUS Service]\nName=org.example.Service\nExec=/usr/bin/touch " +
                          m_markers.filePath(QStringLiteral("service-started")).toUtf8() + "\n"));
}

void TestWorkspace::runningApplicationsAreTheBusNames()
{
    Workspace workspace(QDBusConnection::sessionBus());
    {
        // A separate named connection plays the other application, so its name can come and go
        // while the workspace keeps using the shared session bus connection.
        QDBusConnection app =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("app"));
        QVERIFY(app.registerService(QStringLiteral("org.example.Running")));

        const QList<QVariantMap> running = workspace.launchedApplications();
        QStringList identifiers;
        for (const QVariantMap& entry : running) {
            QCOMPARE(entry.size(), 1);
            identifiers.append(entry.value(Workspace::kBundleIdentifierKey).toString());
        }
        QVERIFY(identifiers.contains(QStringLiteral("org.example.Running")));
        for (const QString& id : identifiers) {
            // A bus listing also holds unique names such as :1.5, one for each connection, and the
            // bus's own name. Neither kind is an application that could be launched.
            QVERIFY2(!id.startsWith(QLatin1Char(':')), qPrintable(id));
            QVERIFY(id != QStringLiteral("org.freedesktop.DBus"));
        }
    }
    // The connection closes once its last handle is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    // The lambda call is the macro's whole expression, so each retry fetches a new list until the
    // name has gone.
    QTRY_VERIFY([&] {
        for (const QVariantMap& entry : workspace.launchedApplications()) {
            if (entry.value(Workspace::kBundleIdentifierKey) == QStringLiteral("org.example.Running"))
                return false;
        }
        return true;
    }());
}

void TestWorkspace::applicationObjectPath_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("path");
    QTest::newRow("dots") << "org.example.Linked"
                          << "/org/example/Linked";
    // Bus names allow a dash but object paths do not, so it becomes an underscore, while dots
    // become slashes as in the row above.
    QTest::newRow("dash") << "org.example.my-app"
                          << "/org/example/my_app";
}

void TestWorkspace::applicationObjectPath()
{
    QFETCH(QString, identifier);
    QFETCH(QString, path);
    QCOMPARE(Workspace::applicationObjectPath(identifier), path);
}

void TestWorkspace::runningApplicationIsActivated()
{
    QDBusConnection app =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("activated"));
    ActivationCounter counter;
    // The object is exported before the name is claimed, so a caller that finds the name owned
    // also finds the object.
    QVERIFY(app.registerObject(QStringLiteral("/org/example/Desktop"), &counter,
                               QDBusConnection::ExportAllSlots));
    // The same identifier has a desktop file: a running application must not be started again.
    QVERIFY(app.registerService(QStringLiteral("org.example.Desktop")));

    Workspace workspace(QDBusConnection::sessionBus());
    // Starts at -1 so that the 0 expected below can only come from the call.
    std::int64_t launchIdentifier = -1;
    QVERIFY(workspace.launchAppWithBundleIdentifier(QStringLiteral("org.example.Desktop"),
                                                    Workspace::LaunchDefault, QVariant(), &launchIdentifier));
    QCOMPARE(launchIdentifier, 0);
    // The Activate call reaches the counter through this process's event loop, so the count is
    // polled.
    QTRY_COMPARE(counter.activations, 1);
    QVERIFY(!QFile::exists(m_markers.filePath(QStringLiteral("desktop-launched"))));
    // Together with the end of the local handle, this gives up org.example.Desktop. The next test
    // needs the name unowned, or its launch would activate instead of running the desktop file.
    QDBusConnection::disconnectFromBus(app.name());
}

void TestWorkspace::desktopFileIsLaunched()
{
    Workspace workspace(QDBusConnection::sessionBus());
    // A null pointer for the launch identifier has to be accepted.
    QVERIFY(workspace.launchAppWithBundleIdentifier(QStringLiteral("org.example.Desktop"),
                                                    Workspace::LaunchDefault, QVariant(), nullptr));
    QTRY_VERIFY(QFile::exists(m_markers.filePath(QStringLiteral("desktop-launched"))));
    QVERIFY(!QFile::exists(m_markers.filePath(QStringLiteral("service-started"))));
}

void TestWorkspace::busActivationIsTheLastResort()
{
    Workspace workspace(QDBusConnection::sessionBus());
    QVERIFY(workspace.launchAppWithBundleIdentifier(QStringLiteral("org.example.Service"),
                                                    Workspace::LaunchDefault, QVariant(), nullptr));
    QTRY_VERIFY(QFile::exists(m_markers.filePath(QStringLiteral("service-started"))));
}

// Each row breaks a different rule for well-known bus names: not empty, at least two elements, no
// leading colon, no slash, and no element that begins with a digit.
void TestWorkspace::invalidIdentifierAsksNothing_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::newRow("empty") << "";
    QTest::newRow("one element") << "linked";
    QTest::newRow("unique name") << ":1.1";
    QTest::newRow("slash") << "org.example/../x";
    QTest::newRow("leading digit") << "org.9example";
}

void TestWorkspace::invalidIdentifierAsksNothing()
{
    QFETCH(QString, identifier);
    Workspace workspace(QDBusConnection::sessionBus());
    QVERIFY(
        !workspace.launchAppWithBundleIdentifier(identifier, Workspace::LaunchDefault, QVariant(), nullptr));
}

// Bus calls and the polling macros need an event loop but no windows.
QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_Workspace.moc"
