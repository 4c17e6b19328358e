// GIO's headers must come before Qt's: Qt defines "signals" and friends as macros.
// clang-format off
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/link/Workspace.h"
// clang-format on

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

const QString Workspace::kBundleIdentifierKey = QStringLiteral("NSApplicationBundleIdentifier");

namespace {

// The bus daemon's interface has the same name as its service, so the calls below pass this
// constant for both.
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// Checked before the identifier becomes a bus name, an object path or a desktop file name.
// "org.example.App" passes; "App" fails with one element, "org.7up.App" on the leading digit, and
// anything holding a slash on the character test.
bool isValidBusName(const QString& name)
{
    // Well-known names: two or more dot-separated elements of [A-Za-z0-9_-], not starting with a digit,
    // at most 255 characters.
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char(':')))
        return false;
    // Empty parts are kept, so a leading, trailing or doubled dot yields an empty element, which
    // the loop rejects.
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    for (const QString& element : elements) {
        if (element.isEmpty() || element.at(0).isDigit())
            return false;
        for (const QChar c : element) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                            c == QLatin1Char('-');
            if (!ok)
                return false;
        }
    }
    return true;
}

} // namespace

Workspace::Workspace(const QDBusConnection& connection) : m_connection(connection) {}

Workspace& Workspace::sharedWorkspace()
{
    // Built on the first call with the session connection of that moment; the methods that use the
    // bus test isConnected themselves.
    static Workspace workspace(QDBusConnection::sessionBus());
    return workspace;
}

QList<QVariantMap> Workspace::launchedApplications() const
{
    QList<QVariantMap> applications;
    if (!m_connection.isConnected())
        return applications;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("ListNames"));
    // Blocks the caller for up to five seconds. A timeout or a bus error comes back as a message
    // of another type, so it ends in the same empty list as a missing connection.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return applications;
    const QStringList names = reply.arguments().constFirst().toStringList();
    for (const QString& name : names) {
        // Unique connection names (":1.7") and the bus itself are no applications.
        if (name.startsWith(QLatin1Char(':')) || name == kBusService)
            continue;
        applications.append(QVariantMap{{kBundleIdentifierKey, name}});
    }
    return applications;
}

bool Workspace::launchAppWithBundleIdentifier(const QString& bundleIdentifier, std::uint32_t options,
                                              const QVariant& additionalEventParamDescriptor,
                                              std::int64_t* launchIdentifier)
{
    Q_UNUSED(options);
    Q_UNUSED(additionalEventParamDescriptor);
    // Set before the first return, so the caller reads 0 even when the identifier is rejected.
    if (launchIdentifier != nullptr)
        *launchIdentifier = 0;
    if (!isValidBusName(bundleIdentifier))
        return false;
    // Order matters: each step is tried only when the one before returned false, and the running
    // instance has to be looked for before anything is started.
    if (activateRunning(bundleIdentifier))
        return true;
    if (launchDesktopFile(bundleIdentifier))
        return true;
    // True here means that the start message was queued, not that the bus knows a service of this
    // name.
    return startService(bundleIdentifier);
}

QString Workspace::applicationObjectPath(const QString& bundleIdentifier)
{
    QString path = QLatin1Char('/') + bundleIdentifier;
    // "org.my-site.App" arrives as "/org.my-site.App", becomes "/org/my-site/App" here and
    // "/org/my_site/App" on the next line.
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

// False covers no connection, a failed query and a name nobody owns alike; the caller then goes on
// to the desktop file.
bool Workspace::activateRunning(const QString& bundleIdentifier)
{
    if (!m_connection.isConnected())
        return false;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner"));
    ask << bundleIdentifier;
    const QDBusMessage owned = m_connection.call(ask, QDBus::Block, 5000);
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().isEmpty() ||
        !owned.arguments().constFirst().toBool())
        return false;
    // A second start of the desktop file would make a second instance; a running application is asked
    // to come forward instead. The reply is not waited for.
    QDBusMessage activate = QDBusMessage::createMethodCall(
        bundleIdentifier, applicationObjectPath(bundleIdentifier),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    // Activate takes one a{sv} argument of platform data; it must be present even with nothing to
    // pass, or the signature would not match.
    activate << QVariant::fromValue(QVariantMap());
    return m_connection.send(activate);
}

bool Workspace::launchDesktopFile(const QString& bundleIdentifier)
{
    const QByteArray desktopId = (bundleIdentifier + QStringLiteral(".desktop")).toUtf8();
    // Null when no usable desktop file with this id is installed, which leaves the launch to D-Bus
    // activation.
    GDesktopAppInfo* info = g_desktop_app_info_new(desktopId.constData());
    if (info == nullptr)
        return false;
    GError* error = nullptr;
    // No files and no launch context are passed. GIO sets error only on failure; its text is
    // dropped and the result alone decides.
    const gboolean launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    // g_desktop_app_info_new handed over a reference, released here on success and failure alike.
    g_object_unref(info);
    return launched != FALSE;
}

bool Workspace::startService(const QString& bundleIdentifier)
{
    if (!m_connection.isConnected())
        return false;
    QDBusMessage start = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                        QStringLiteral("StartServiceByName"));
    // The second argument is the flags word, which the bus expects as an unsigned integer; a plain
    // 0 would be sent as a signed one and change the signature.
    start << bundleIdentifier << static_cast<uint>(0);
    return m_connection.send(start);
}
