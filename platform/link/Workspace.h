#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>

// The desktop's running applications and launching an application by its bundle identifier. A bundle
// identifier is a reverse-DNS application id: the application's desktop file is "<identifier>.desktop"
// and, while it runs, it owns the bus name <identifier> on the session bus.
class Workspace
{
public:
    // Launch options as the platform numbers them; launching here is always asynchronous.
    static constexpr std::uint32_t LaunchAsync = 0x00010000;
    static constexpr std::uint32_t LaunchAllowingClassicStartup = 0x00020000;
    static constexpr std::uint32_t LaunchDefault = LaunchAsync | LaunchAllowingClassicStartup;

    // Key of a running application's bundle identifier in launchedApplications().
    static const QString kBundleIdentifierKey;

    explicit Workspace(const QDBusConnection& connection);

    // The workspace on the session bus.
    static Workspace& sharedWorkspace();

    // One table per running application: every well-known name on the bus, under
    // "NSApplicationBundleIdentifier". Empty when the bus cannot be asked.
    QList<QVariantMap> launchedApplications() const;

    // Asks for the application to be started, or brought forward when it runs: when <identifier> is
    // owned on the bus, org.freedesktop.Application.Activate on its object path; otherwise its desktop
    // file through GIO; failing that, D-Bus activation of <identifier>. Nothing waits for the
    // application. True when a request was made; *launchIdentifier, when asked for, is set to 0.
    bool launchAppWithBundleIdentifier(const QString& bundleIdentifier, std::uint32_t options,
                                       const QVariant& additionalEventParamDescriptor,
                                       std::int64_t* launchIdentifier);

    // The object path an application with this id exports org.freedesktop.Application on:
    // "org.example.App" gives "/org/example/App" (a "-", not allowed in a path, becomes "_").
    static QString applicationObjectPath(const QString& bundleIdentifier);

private:
    bool activateRunning(const QString& bundleIdentifier);
    static bool launchDesktopFile(const QString& bundleIdentifier);
    bool startService(const QString& bundleIdentifier);

    QDBusConnection m_connection;
};
