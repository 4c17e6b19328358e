#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

class QDBusArgument;
class QDBusMessage;

// One distributed notification as an observer receives it.
struct DistributedNotification
{
    QString name;
    QString object;
    // Property-list values only: QString, QByteArray, Date, qlonglong, double, bool, QVariantList and
    // QVariantMap of these. Keys whose value arrived in any other form are absent from it...
    QVariantMap userInfo;
    // ...and listed here with the D-Bus signature they arrived with, so a receiver can tell a value
    // of the wrong type from one that was never sent.
    QMap<QString, QString> unreadableKeys;
    // Unique bus name (":1.42") of the connection that sent the notification.
    QString sender;
};

// System-wide notifications between processes, carried as one D-Bus signal on a bus (the session bus
// for the default centre):
//   path /org/pelion/DistributedNotifications, interface org.pelion.DistributedNotifications,
//   member Notification, arguments (s name, s object, a{sv} userInfo).
// Observers subscribe with a match rule on arg0 (name) and arg1 (object), so the bus itself filters
// what reaches this process. Values in userInfo: text s, data ay, date (d) seconds since 1970, integer
// x, real d, boolean b, array av, dictionary a{sv}.
//
// Callbacks run on the thread the centre lives in. The centre owns its subscriptions; an observer is
// only a key to find them again and is never dereferenced.
class DistributedNotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const DistributedNotification& notification)>;

    static const char* const kObjectPath;
    static const char* const kInterface;
    static const char* const kMember;

    explicit DistributedNotificationCenter(const QDBusConnection& connection, QObject* parent = nullptr);
    ~DistributedNotificationCenter() override;

    // The centre on the session bus, made on first use; it lives on the main thread and is destroyed
    // with the application object.
    static DistributedNotificationCenter* defaultCenter();

    QDBusConnection connection() const;

    // Calls callback for every notification with this name and object; an empty name or object
    // matches any. False when the bus refused the subscription.
    bool addObserver(const void* observer, Callback callback, const QString& name, const QString& object);
    // Removes observer's subscriptions with this name and object (empty: any name or any object).
    void removeObserver(const void* observer, const QString& name = QString(),
                        const QString& object = QString());

    // Broadcasts a notification to every observer on the bus. False when it could not be sent.
    bool postNotificationName(const QString& name, const QString& object, const QVariantMap& userInfo);
    // Sends a notification to one connection only (a unique or well-known bus name), so no other
    // process on the bus sees it. False when destination is empty or it could not be sent. The keys
    // named in keyOrder go on the wire first, in that order; the others follow, sorted.
    bool postNotificationName(const QString& name, const QString& object, const QVariantMap& userInfo,
                              const QString& destination, const QStringList& keyOrder = {});

    // Unique name of the connection that owns busName now; empty when nobody owns it.
    QString ownerOfName(const QString& busName) const;

    // The wire form of userInfo and back; exposed for the tools and tests that speak the protocol.
    static QVariant encodeUserInfo(const QVariantMap& userInfo, const QStringList& keyOrder = {});
    static QVariantMap decodeUserInfo(const QVariant& wire, QMap<QString, QString>* unreadableKeys = nullptr);

private:
    class Subscription;
    struct Entry
    {
        const void* observer;
        QString name;
        QString object;
        Subscription* subscription;
    };

    bool send(QDBusMessage& message, const QString& name, const QString& object, const QVariantMap& userInfo,
              const QStringList& keyOrder = {});
    void disconnectEntry(const Entry& entry);

    QDBusConnection m_connection;
    std::vector<Entry> m_entries;
};
