/*
 * Posts and receives property-list notifications as D-Bus signals that carry a name, an object and
 * a map of user info. Posting encodes the map and sends the signal to everyone or to one
 * destination. For receiving, each registration gets its own QObject, whose slot decodes the map
 * and calls the observer's callback. Encoding and decoding are recursive and have to agree on the
 * wire types, and an entry has to be disconnected with the same match it was connected with.
 */
#include "platform/link/DistributedNotificationCenter.h"

#include "platform/core/Date.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <cmath>
#include <optional>

const char* const DistributedNotificationCenter::kObjectPath = "/org/pelion/DistributedNotifications";
const char* const DistributedNotificationCenter::kInterface = "org.pelion.DistributedNotifications";
const char* const DistributedNotificationCenter::kMember = "Notification";

namespace {

// A D-Bus map from strings to variants, used both for the user info itself and for maps nested in
// it.
const QString kUserInfoSignature = QStringLiteral("a{sv}");

// The wire form of one property-list value; nothing for a value that has no wire form.
std::optional<QVariant> encodeValue(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QString)
        return value;
    if (type == QMetaType::QByteArray)
        return value;
    if (type == QMetaType::Bool)
        return value;
    // D-Bus has no single-precision type, so a float is widened and comes back as a double.
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QVariant(value.toDouble());
    // Signed integers of every width listed travel as 64 bits, the one integer type decodeValue()
    // accepts: an int 7 comes back as a long long 7.
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Long ||
        type == QMetaType::Short || type == QMetaType::Char || type == QMetaType::SChar)
        return QVariant(value.toLongLong());
    if (type == QMetaType::UInt || type == QMetaType::UShort || type == QMetaType::UChar ||
        type == QMetaType::ULong || type == QMetaType::ULongLong) {
        bool ok = false;
        const qulonglong unsignedValue = value.toULongLong(&ok);
        // Unsigned values travel as signed 64-bit too, so one above 9,223,372,036,854,775,807 has
        // no wire form; a plain cast would make it negative.
        if (!ok || unsignedValue > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return QVariant(static_cast<qlonglong>(unsignedValue));
    }
    if (type == qMetaTypeId<Date>()) {
        const Date date = value.value<Date>();
        if (!date.isFinite())
            return std::nullopt;
        // A structure holding one double, signature (d), lets the receiver tell a date from a
        // plain number.
        QDBusArgument structure;
        structure.beginStructure();
        structure << date.timeIntervalSince1970();
        structure.endStructure();
        return QVariant::fromValue(structure);
    }
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QDBusArgument array;
        // Each element is wrapped in a variant, giving the signature av, so one list can mix
        // types; a string list is sent this way too.
        array.beginArray(QMetaType::fromType<QDBusVariant>());
        for (const QVariant& element : value.toList()) {
            const std::optional<QVariant> wire = encodeValue(element);
            if (!wire)
                return std::nullopt; // an array with a hole would shift every later index
            array << QDBusVariant(*wire);
        }
        array.endArray();
        return QVariant::fromValue(array);
    }
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        const QVariantMap map = type == QMetaType::QVariantMap ? value.toMap() : [&] {
            QVariantMap converted;
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                converted.insert(it.key(), it.value());
            return converted;
        }();
        // Unlike an array, a nested map survives a value without a wire form: encodeUserInfo()
        // leaves out just that entry.
        return DistributedNotificationCenter::encodeUserInfo(map);
    }
    return std::nullopt;
}

// Declared ahead because decodeArray() and decodeMap() call it for their elements and it calls
// them for nested containers.
std::optional<QVariant> decodeValue(const QVariant& wire);

// One unreadable element makes the whole array unreadable, as in encodeValue(), since leaving it
// out would shift the later indexes. An empty array gives an empty list.
std::optional<QVariantList> decodeArray(const QDBusArgument& argument)
{
    QVariantList list;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant element;
        argument >> element;
        const std::optional<QVariant> value = decodeValue(element.variant());
        if (!value) {
            argument.endArray();
            return std::nullopt;
        }
        list.append(*value);
    }
    argument.endArray();
    return list;
}

// The D-Bus signature of one wire value.
QString signatureOf(const QVariant& wire)
{
    // A container or structure arrives as a QDBusArgument that knows its signature; a basic value
    // arrives as a Qt type, which is mapped back, an int to i for example.
    if (wire.typeId() == qMetaTypeId<QDBusArgument>())
        return wire.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(wire.metaType()));
}

// Leaves out entries that cannot be decoded and records their key and signature if unreadableKeys
// is given. Nested maps are decoded without it, so an entry dropped inside one is not reported. A
// repeated key keeps its last readable value.
QVariantMap decodeMap(const QDBusArgument& argument, QMap<QString, QString>* unreadableKeys = nullptr)
{
    QVariantMap map;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant element;
        argument.beginMapEntry();
        argument >> key >> element;
        argument.endMapEntry();
        if (std::optional<QVariant> value = decodeValue(element.variant()))
            map.insert(key, *value);
        else if (unreadableKeys != nullptr)
            unreadableKeys->insert(key, signatureOf(element.variant()));
    }
    argument.endMap();
    return map;
}

// The property-list value of one wire value; nothing for a signature outside the mapping.
std::optional<QVariant> decodeValue(const QVariant& wire)
{
    // These are the basic types encodeValue() produces. A 32-bit integer from another sender is
    // not among them, so at the top level its key is reported as unreadable with signature i.
    switch (wire.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return wire;
    default:
        break;
    }
    if (wire.typeId() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    // The const matters: on a const QDBusArgument, beginStructure() and its siblings read, while
    // the non-const overloads write.
    const QDBusArgument argument = wire.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    if (signature == QLatin1String("(d)")) {
        double seconds = 0.0;
        argument.beginStructure();
        argument >> seconds;
        argument.endStructure();
        if (!std::isfinite(seconds))
            return std::nullopt;
        return QVariant::fromValue(Date::fromTimeIntervalSince1970(seconds));
    }
    if (signature == QLatin1String("av")) {
        if (std::optional<QVariantList> list = decodeArray(argument))
            return QVariant(*list);
        return std::nullopt;
    }
    if (signature == kUserInfoSignature)
        return QVariant(decodeMap(argument));
    return std::nullopt;
}

// The bus match on a notification's name and object; an empty one becomes a null entry, which
// matches any value of that argument.
QStringList argumentMatch(const QString& name, const QString& object)
{
    // The order follows the signal's arguments: name first, object second.
    return {name.isEmpty() ? QString() : name, object.isEmpty() ? QString() : object};
}

} // namespace

// The receiver of one subscription's signals; Qt's bus connection needs a QObject slot per match.
class DistributedNotificationCenter::Subscription : public QObject
{
    Q_OBJECT
public:
    Subscription(Callback callback, QObject* parent) : QObject(parent), m_callback(std::move(callback)) {}

    // A signal already queued for this subscription may still arrive after it was removed; from now
    // on it is dropped, so the observer is never called once it has unsubscribed.
    void cancel() { m_callback = nullptr; }

public Q_SLOTS:
    void deliver(const QDBusMessage& message)
    {
        if (!m_callback)
            return;
        const QList<QVariant> arguments = message.arguments();
        // The fixed positions read below need all three arguments; a signal of another shape is
        // dropped.
        if (arguments.size() != 3)
            return;
        DistributedNotification notification;
        notification.name = arguments.at(0).toString();
        notification.object = arguments.at(1).toString();
        notification.userInfo =
            DistributedNotificationCenter::decodeUserInfo(arguments.at(2), &notification.unreadableKeys);
        // On a received signal this is the bus name of its sender.
        notification.sender = message.service();
        // A copy, so an observer that unsubscribes from inside its callback does not destroy it mid-call.
        const Callback callback = m_callback;
        callback(notification);
    }

private:
    Callback m_callback;
};

DistributedNotificationCenter::DistributedNotificationCenter(const QDBusConnection& connection,
                                                             QObject* parent)
    : QObject(parent), m_connection(connection)
{
}

DistributedNotificationCenter::~DistributedNotificationCenter()
{
    // disconnectEntry() only schedules deletion, but the subscriptions are children of the center,
    // so ~QObject deletes those still alive.
    for (const Entry& entry : m_entries)
        disconnectEntry(entry);
}

DistributedNotificationCenter* DistributedNotificationCenter::defaultCenter()
{
    static QMutex mutex;
    static QPointer<DistributedNotificationCenter> center;
    QMutexLocker lock(&mutex);
    // The QPointer turns null when the application deletes the center as its child, so a later
    // call makes a new one. Without an application the center has no parent and stays on the
    // calling thread.
    if (center.isNull()) {
        center = new DistributedNotificationCenter(QDBusConnection::sessionBus());
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // Before setParent(): an object with a parent cannot be moved, and parent and child
            // must live on the same thread.
            center->moveToThread(app->thread());
            center->setParent(app);
        }
    }
    return center.data();
}

QDBusConnection DistributedNotificationCenter::connection() const
{
    return m_connection;
}

bool DistributedNotificationCenter::addObserver(const void* observer, Callback callback, const QString& name,
                                                const QString& object)
{
    // An empty callback is refused because cancel() uses one to mark a subscription as ended.
    if (!callback || !m_connection.isConnected())
        return false;
    auto* subscription = new Subscription(std::move(callback), this);
    // No service is named, so signals from any sender are accepted; name and object narrow them
    // down. The slot is found by its text, so a change to deliver()'s name or parameter must be
    // made here and in disconnectEntry() too.
    const bool connected =
        m_connection.connect(QString(), QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
                             QString::fromLatin1(kMember), argumentMatch(name, object),
                             QStringLiteral("ssa{sv}"), subscription, SLOT(deliver(QDBusMessage)));
    if (!connected) {
        delete subscription;
        return false;
    }
    // Repeated registrations are not merged: each adds an entry with its own subscription.
    m_entries.push_back(Entry{observer, name, object, subscription});
    return true;
}

void DistributedNotificationCenter::removeObserver(const void* observer, const QString& name,
                                                   const QString& object)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An empty name or object here matches every entry of the observer. The reverse does not
        // hold: an entry registered without a name is not removed by a call that gives one.
        const bool matches = it->observer == observer && (name.isEmpty() || it->name == name) &&
                             (object.isEmpty() || it->object == object);
        if (matches) {
            disconnectEntry(*it);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void DistributedNotificationCenter::disconnectEntry(const Entry& entry)
{
    // These arguments must equal those addObserver() connected with, or Qt does not find the
    // connection to remove.
    m_connection.disconnect(QString(), QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
                            QString::fromLatin1(kMember), argumentMatch(entry.name, entry.object),
                            QStringLiteral("ssa{sv}"), entry.subscription, SLOT(deliver(QDBusMessage)));
    // Deleted later: a delivery to this subscription may be what is removing it.
    entry.subscription->cancel();
    entry.subscription->deleteLater();
}

bool DistributedNotificationCenter::postNotificationName(const QString& name, const QString& object,
                                                         const QVariantMap& userInfo)
{
    QDBusMessage message = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), QString::fromLatin1(kMember));
    return send(message, name, object, userInfo);
}

bool DistributedNotificationCenter::postNotificationName(const QString& name, const QString& object,
                                                         const QVariantMap& userInfo,
                                                         const QString& destination,
                                                         const QStringList& keyOrder)
{
    // Refused, so a missing destination never turns a targeted notification into a broadcast.
    if (destination.isEmpty())
        return false;
    QDBusMessage message =
        QDBusMessage::createTargetedSignal(destination, QString::fromLatin1(kObjectPath),
                                           QString::fromLatin1(kInterface), QString::fromLatin1(kMember));
    return send(message, name, object, userInfo, keyOrder);
}

bool DistributedNotificationCenter::send(QDBusMessage& message, const QString& name, const QString& object,
                                         const QVariantMap& userInfo, const QStringList& keyOrder)
{
    if (!m_connection.isConnected())
        return false;
    // Two strings and the map give the signature ssa{sv} that addObserver() subscribes to; another
    // order or type would not reach the observers.
    message.setArguments({name, object, encodeUserInfo(userInfo, keyOrder)});
    // True means the connection took the message; a signal has no reply, so it does not show that
    // anyone received it.
    return m_connection.send(message);
}

QString DistributedNotificationCenter::ownerOfName(const QString& busName) const
{
    if (busName.isEmpty() || !m_connection.isConnected())
        return QString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << busName;
    // Blocks the calling thread until the bus answers, for 5000 ms at most.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, 5000);
    // An error reply, as for a name without an owner or after a timeout, gives a null string.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().constFirst().toString();
}

QVariant DistributedNotificationCenter::encodeUserInfo(const QVariantMap& userInfo,
                                                       const QStringList& keyOrder)
{
    // Keys named in keyOrder come first, without repeats or keys absent from userInfo, then the
    // rest in the map's sorted order. With keys a, b, c and the order c, x, c, a, the result is c,
    // a, b.
    QStringList keys;
    for (const QString& key : keyOrder) {
        if (userInfo.contains(key) && !keys.contains(key))
            keys.append(key);
    }
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) {
        if (!keyOrder.contains(it.key()))
            keys.append(it.key());
    }
    QDBusArgument map;
    // The types are given up front, so even an empty map has the signature a{sv}.
    map.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    for (const QString& key : keys) {
        const std::optional<QVariant> wire = encodeValue(userInfo.value(key));
        // Checked before the map entry is opened, so a value without a wire form leaves no
        // half-written entry.
        if (!wire)
            continue;
        map.beginMapEntry();
        map << key << QDBusVariant(*wire);
        map.endMapEntry();
    }
    map.endMap();
    return QVariant::fromValue(map);
}

QVariantMap DistributedNotificationCenter::decodeUserInfo(const QVariant& wire,
                                                          QMap<QString, QString>* unreadableKeys)
{
    if (wire.typeId() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = wire.value<QDBusArgument>();
        // decodeMap() reads string keys and variant values without checking, so a container of
        // another signature is turned away here with an empty map.
        if (argument.currentSignature() != kUserInfoSignature)
            return QVariantMap();
        return decodeMap(argument, unreadableKeys);
    }
    return QVariantMap();
}

#include "DistributedNotificationCenter.moc"
