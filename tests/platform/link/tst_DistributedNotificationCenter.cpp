/*
 * Sends notifications between separate connections to one session bus, all within this process,
 * and checks what the observers receive: value types, filtering, addressing, sender names and
 * removal. A test creates its Peers, registers observers, and only then posts, because the bus
 * does not keep signals for later listeners. Delivery needs the event loop, which QTRY_COMPARE
 * runs until the expected count is reached. Where nothing should arrive, a later signal that must
 * arrive serves as the marker that the wait is over.
 */
#include "platform/core/Date.h"
#include "platform/link/DistributedNotificationCenter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// One private connection to the test's bus with a centre on it, recording what its observer receives.
struct Peer
{
    // The connection name must be unique among live Peers: connectToBus hands back the existing
    // connection when the name is already in use, and two Peers would then share one bus address.
    explicit Peer(const QString& connectionName)
        : connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          center(std::make_unique<DistributedNotificationCenter>(connection))
    {
    }
    ~Peer()
    {
        // The centre goes while its connection is still open. Disconnecting then frees the
        // connection name, so the next test or data row can open a fresh connection under it.
        center.reset();
        QDBusConnection::disconnectFromBus(connection.name());
    }
    // The Peer itself is the observer's identity, which removeObserver needs later. The handler
    // captures this, so a Peer must stay at its address while the centre lives. An empty object
    // accepts notifications for any object.
    bool observe(const QString& name, const QString& object)
    {
        return center->addObserver(
            this, [this](const DistributedNotification& n) { received.append(n); }, name, object);
    }

    // Declared before the centre because members are initialised in this order and the centre is
    // built from the connection.
    QDBusConnection connection;
    std::unique_ptr<DistributedNotificationCenter> center;
    QList<DistributedNotification> received;
};

const QString kName = QStringLiteral("org.example.Linked.osirixLink");

} // namespace

class TestDistributedNotificationCenter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so a machine without a bus
    // gives one clear message.
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus"); }

    void valuesCrossTheBus_data();
    void valuesCrossTheBus();
    void foreignSignaturesAreAbsent_data();
    void foreignSignaturesAreAbsent();
    void busFiltersOnNameAndObject();
    void unicastReachesOnlyTheDestination();
    void senderAndOwnerAgree();
    void removedObserverHearsNothing();
};

void TestDistributedNotificationCenter::valuesCrossTheBus_data()
{
    QTest::addColumn<QVariant>("value");
    // Kept apart from the value because some values come back in another form, such as an int as a
    // 64-bit integer.
    QTest::addColumn<QVariant>("expected");

    // The length is given because the leading zero byte would otherwise end the literal. The 0xff
    // byte is not valid UTF-8, so the data would not survive being sent as text.
    const QByteArray bytes("\x00\xff\x10jpeg", 7);
    // A fraction of .25 is exact in binary, so the date can be compared for equality after the
    // trip.
    const Date date = Date::fromTimeIntervalSince1970(1234567890.25);
    QTest::newRow("text") << QVariant(QStringLiteral("Müller^Anna"))
                          << QVariant(QStringLiteral("Müller^Anna"));
    // A null string goes in and an empty one comes out, as D-Bus has no null string.
    QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString(""));
    QTest::newRow("data") << QVariant(bytes) << QVariant(bytes);
    QTest::newRow("date") << QVariant::fromValue(date) << QVariant::fromValue(date);
    QTest::newRow("date before 1970") << QVariant::fromValue(Date::fromTimeIntervalSince1970(-86400.5))
                                      << QVariant::fromValue(Date::fromTimeIntervalSince1970(-86400.5));
    QTest::newRow("int widened") << QVariant(int(-7)) << QVariant(qlonglong(-7));
    // 2^40 does not fit into 32 bits, so a narrowed integer would show.
    QTest::newRow("integer") << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40);
    QTest::newRow("real") << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("boolean") << QVariant(true) << QVariant(true);
    // The date inside the list checks that elements of containers are converted too, not just
    // top-level values.
    QTest::newRow("array")
        << QVariant(QVariantList{QStringLiteral("a"), qlonglong(2), QVariant::fromValue(date)})
        << QVariant(QVariantList{QStringLiteral("a"), qlonglong(2), QVariant::fromValue(date)});
    QTest::newRow("dictionary") << QVariant(QVariantMap{{QStringLiteral("inner"), QVariantList{false, 1.5}}})
                                << QVariant(QVariantMap{{QStringLiteral("inner"), QVariantList{false, 1.5}}});
}

void TestDistributedNotificationCenter::valuesCrossTheBus()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    Peer sender(QStringLiteral("sender"));
    Peer receiver(QStringLiteral("receiver"));
    QVERIFY(receiver.observe(kName, QStringLiteral("OsirixLinkReturn")));
    // The second entry shows that the value under test leaves its neighbours intact.
    const QVariantMap userInfo{{QStringLiteral("key"), value},
                               {QStringLiteral("other"), QStringLiteral("x")}};
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLinkReturn"), userInfo));

    QTRY_COMPARE(receiver.received.size(), 1);
    const DistributedNotification& n = receiver.received.constFirst();
    QCOMPARE(n.name, kName);
    QCOMPARE(n.object, QStringLiteral("OsirixLinkReturn"));
    QCOMPARE(n.userInfo.size(), 2);
    const QVariant got = n.userInfo.value(QStringLiteral("key"));
    // Types are compared first because QVariant equality converts between numbers: int -7 and
    // qlonglong -7 would count as equal.
    QCOMPARE(got.typeId(), expected.typeId());
    if (expected.typeId() == qMetaTypeId<Date>())
        QCOMPARE(got.value<Date>(), expected.value<Date>());
    else
        QCOMPARE(got, expected);
}

void TestDistributedNotificationCenter::foreignSignaturesAreAbsent_data()
{
    QTest::addColumn<QVariant>("wire");

    // A structure with the signature (dd); the one below has (s). Each beginStructure needs its
    // endStructure for the argument to be well formed.
    QDBusArgument twoDoubles;
    twoDoubles.beginStructure();
    twoDoubles << 1.0 << 2.0;
    twoDoubles.endStructure();
    QDBusArgument stringDate;
    stringDate.beginStructure();
    stringDate << QStringLiteral("2001-01-01");
    stringDate.endStructure();

    // An int posted through a centre travels as 64 bits, so a 32-bit integer on the wire is a
    // foreign type and is left out.
    QTest::newRow("int32") << QVariant(int(5));
    QTest::newRow("uint32") << QVariant(uint(5));
    QTest::newRow("byte") << QVariant::fromValue(uchar(5));
    QTest::newRow("string array") << QVariant(QStringList{QStringLiteral("a")});
    QTest::newRow("object path") << QVariant::fromValue(QDBusObjectPath("/a"));
    QTest::newRow("struct of two doubles") << QVariant::fromValue(twoDoubles);
    QTest::newRow("struct of a string") << QVariant::fromValue(stringDate);
}

void TestDistributedNotificationCenter::foreignSignaturesAreAbsent()
{
    QFETCH(QVariant, wire);

    Peer receiver(QStringLiteral("receiver"));
    QVERIFY(receiver.observe(kName, QString()));

    // Written by hand, as another program on the bus could send it.
    QDBusArgument map;
    // Builds a map with the signature a{sv}. The bad entry is written before the good one, so the
    // test also shows that reading goes on after a value is dropped.
    map.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    map.beginMapEntry();
    map << QStringLiteral("bad") << QDBusVariant(wire);
    map.endMapEntry();
    map.beginMapEntry();
    map << QStringLiteral("good") << QDBusVariant(QStringLiteral("kept"));
    map.endMapEntry();
    map.endMap();
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(DistributedNotificationCenter::kObjectPath),
                                   QString::fromLatin1(DistributedNotificationCenter::kInterface),
                                   QString::fromLatin1(DistributedNotificationCenter::kMember));
    // The argument order is name, object, user info. The bus matches on argument positions, so a
    // signal in another order would not reach the observer.
    signal << kName << QStringLiteral("OsirixLinkReturn") << QVariant::fromValue(map);
    QVERIFY(QDBusConnection::sessionBus().send(signal));

    // An unusable value costs only its own key; the notification itself is still delivered.
    QTRY_COMPARE(receiver.received.size(), 1);
    const QVariantMap info = receiver.received.constFirst().userInfo;
    QCOMPARE(info, (QVariantMap{{QStringLiteral("good"), QStringLiteral("kept")}}));
}

void TestDistributedNotificationCenter::busFiltersOnNameAndObject()
{
    Peer sender(QStringLiteral("sender"));
    Peer returns(QStringLiteral("returns"));
    Peer anyObject(QStringLiteral("anyObject"));
    QVERIFY(returns.observe(kName, QStringLiteral("OsirixLinkReturn")));
    QVERIFY(anyObject.observe(kName, QString()));

    // Of the four posts, returns should get only the last. anyObject gets three, missing just the
    // one with the other name.
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLink"), {}));
    QVERIFY(sender.center->postNotificationName(QStringLiteral("org.example.Other.osirixLink"),
                                                QStringLiteral("OsirixLinkReturn"), {}));
    // Case matters: the bus compares argument matches byte for byte.
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("osirixlinkreturn"), {}));
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLinkReturn"),
                                                {{QStringLiteral("n"), qlonglong(3)}}));

    // One sender's signals arrive in order, so once the last one is in, the others had their chance.
    QTRY_COMPARE(anyObject.received.size(), 3);
    // This is another connection, which may lag behind anyObject, so it gets a wait of its own.
    QTRY_COMPARE(returns.received.size(), 1);
    // A signal wrongly let through would have come earlier, stood first in the list and carried no
    // n.
    QCOMPARE(returns.received.constFirst().userInfo.value(QStringLiteral("n")), QVariant(qlonglong(3)));
    QCOMPARE(anyObject.received.at(0).object, QStringLiteral("OsirixLink"));
}

void TestDistributedNotificationCenter::unicastReachesOnlyTheDestination()
{
    Peer sender(QStringLiteral("sender"));
    Peer target(QStringLiteral("target"));
    Peer bystander(QStringLiteral("bystander"));
    // The name must have an owner before the unicast below is addressed to it.
    QVERIFY(target.connection.registerService(QStringLiteral("org.example.Linked")));
    QVERIFY(target.observe(kName, QStringLiteral("OsirixLink")));
    // Same filter as the target, so only the destination can keep the unicast from this peer.
    QVERIFY(bystander.observe(kName, QStringLiteral("OsirixLink")));

    // An empty destination is refused rather than treated as a broadcast.
    QVERIFY(!sender.center->postNotificationName(kName, QStringLiteral("OsirixLink"), {}, QString()));
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLink"),
                                                {{QStringLiteral("to"), QStringLiteral("owner")}},
                                                QStringLiteral("org.example.Linked")));
    QTRY_COMPARE(target.received.size(), 1);
    QCOMPARE(target.received.constFirst().userInfo.value(QStringLiteral("to")),
             QVariant(QStringLiteral("owner")));

    // A broadcast afterwards reaches the bystander; had the unicast reached it, it would have come first.
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLink"),
                                                {{QStringLiteral("to"), QStringLiteral("all")}}));
    QTRY_COMPARE(bystander.received.size(), 1);
    QCOMPARE(bystander.received.constFirst().userInfo.value(QStringLiteral("to")),
             QVariant(QStringLiteral("all")));
}

void TestDistributedNotificationCenter::senderAndOwnerAgree()
{
    Peer sender(QStringLiteral("sender"));
    Peer receiver(QStringLiteral("receiver"));
    QVERIFY(receiver.observe(kName, QString()));
    // Holds only while nobody owns the name, so it relies on the target Peer of the unicast test
    // having left the bus.
    QVERIFY(receiver.center->ownerOfName(QStringLiteral("org.example.Linked")).isEmpty());
    QVERIFY(sender.connection.registerService(QStringLiteral("org.example.Linked")));
    // The owner is reported as the connection's unique bus name, the same form the sender field
    // has below, so a receiver can compare the two to tell whether a notification came from the
    // name's owner.
    QCOMPARE(receiver.center->ownerOfName(QStringLiteral("org.example.Linked")),
             sender.connection.baseService());

    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLinkReturn"), {}));
    QTRY_COMPARE(receiver.received.size(), 1);
    QCOMPARE(receiver.received.constFirst().sender, sender.connection.baseService());
}

void TestDistributedNotificationCenter::removedObserverHearsNothing()
{
    Peer sender(QStringLiteral("sender"));
    Peer receiver(QStringLiteral("receiver"));
    // Only its address matters, as an identity distinct from the Peer's.
    int other = 0;
    QList<DistributedNotification> otherReceived;
    QVERIFY(receiver.observe(kName, QStringLiteral("OsirixLinkReturn")));
    // Both observers use the same centre and filter, so removing one must not cut off the other.
    QVERIFY(receiver.center->addObserver(
        &other, [&](const DistributedNotification& n) { otherReceived.append(n); }, kName,
        QStringLiteral("OsirixLinkReturn")));

    receiver.center->removeObserver(&receiver, kName, QStringLiteral("OsirixLinkReturn"));
    QVERIFY(sender.center->postNotificationName(kName, QStringLiteral("OsirixLinkReturn"), {}));
    // Once the remaining observer has the signal, it has reached the centre they share, so the
    // zero below is not merely a look taken too early.
    QTRY_COMPARE(otherReceived.size(), 1);
    QCOMPARE(receiver.received.size(), 0);
}

QTEST_GUILESS_MAIN(TestDistributedNotificationCenter)
#include "tst_DistributedNotificationCenter.moc"
