/*
 * Runs CorvelLink against a live session bus, with a child process or a second connection in the
 * role of the linked application. Sending tests give the plug-in an identifier and a viewer, call
 * filterImage, and read the hand-off back from the child's printed lines or straight off the wire.
 * Receiving tests let the child post answers, or call the plug-in's notification method directly,
 * and look at what RecordingLink noted. That nothing was sent is shown with a later marker message
 * from the same connection. Scheduled conversions run when the event loop turns, so tests wait for
 * them with the QTRY macros.
 */
#include "LinkTestSupport.h"
#include "StandInProcess.h"
#include "platform/link/DistributedNotificationCenter.h"
#include "plugin/CorvelLink.h"
#include "viewer/ViewerController.h"
#include "viewer/ViewerImage.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <memory>
#include <thread>

using namespace linktest;

namespace {

const Date kStart = Date::fromTimeIntervalSince1970(1766000000.0);
const Date kBirth = Date::fromTimeIntervalSince1970(1262304000.0);
// The half second is deliberate: handOffCarriesTheStudyShown compares the received number with it
// as a double, so a date cut to whole seconds would fail.
const Date kStudy = Date::fromTimeIntervalSince1970(1700000000.5);

// Lives outside the plug-in so that it can still be read once the plug-in and its list of calls
// are destroyed. It is not reset between tests, so compare it with an earlier reading, not with
// zero.
int g_conversions = 0;

// The plug-in with its conversion replaced by a record of each call.
class RecordingLink : public CorvelLink
{
public:
    // Holds the notification by value, because the reference passed to doLinkFromLW need not
    // outlive the call.
    struct Call
    {
        DistributedNotification notification;
        // Has to be taken inside the override, the one place where the current thread is the one
        // running the conversion.
        bool onMainThread;
    };
    // Does not call the base method, so no image is decoded and no file is written. That is why a
    // test can send the plain text "bytes" as its JPEG.
    void doLinkFromLW(const DistributedNotification& notification) override
    {
        ++g_conversions;
        calls.append({notification, QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
    // In order of arrival. It fills only when scheduled work gets to run, so a test that reads it
    // straight after an answer finds it empty.
    QList<Call> calls;
};

// Builds an image from the key paths the plug-in reads. An invalid birth or date leaves its key
// out altogether, which is how a test gets a study without that date; the two are inserted last
// and so win over the same keys in more.
std::shared_ptr<ViewerImage> study(const QString& name, const QString& id, const QVariant& birth,
                                   const QVariant& date, const QHash<QString, QVariant>& more = {})
{
    QHash<QString, QVariant> values{{QStringLiteral("series.study.name"), name},
                                    {QStringLiteral("series.study.patientID"), id}};
    values.insert(more);
    if (birth.isValid())
        values.insert(QStringLiteral("series.study.dateOfBirth"), birth);
    if (date.isValid())
        values.insert(QStringLiteral("series.study.date"), date);
    return ViewerImage::imageWithValues(values);
}

// An empty line, which waitForLine returns on a timeout, parses to an empty object. Checks that a
// key is present then fail as they should, but a check that a key is absent would pass, so such a
// caller must test the line for emptiness first.
QJsonObject handOffOf(const QString& line)
{
    return QJsonDocument::fromJson(line.mid(QStringLiteral("handoff ").size()).toUtf8()).object();
}

// The keys of each notification's user info in the order they came off the wire.
class WireKeys : public QObject
{
    Q_OBJECT
public:
    QList<QStringList> keys;
public slots:
    void receive(const QDBusMessage& message)
    {
        // Keeps the number of lists equal to the number of notifications with user info, which the
        // test waits on.
        if (message.arguments().size() != 3)
            return;
        // The map is walked entry by entry because converting it to a QVariantMap would sort the
        // keys by name and lose the order under test.
        const QDBusArgument map = message.arguments().at(2).value<QDBusArgument>();
        QStringList order;
        map.beginMap();
        while (!map.atEnd()) {
            QString key;
            QDBusVariant value;
            // The value has to be read along with the key, though it is not kept: the cursor must
            // pass the whole entry before the next one can begin.
            map.beginMapEntry();
            map >> key >> value;
            map.endMapEntry();
            order.append(key);
        }
        map.endMap();
        keys.append(order);
    }
};

} // namespace

// Qt Test runs initTestCase first and calls each _data slot ahead of the test it feeds. Tests that
// need a running application start their own child; its destructor kills it and waits, so the next
// test can claim the same bus name.
class TestCorvelLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handOffWaitsAndLaunches_data();
    void handOffWaitsAndLaunches();
    void handOffCarriesTheStudyShown_data();
    void handOffCarriesTheStudyShown();
    void handOffKeysGoInTheProtocolsOrder();
    void noImageShownSendsNothing();
    void onlyTheOwnersAnswersAreConverted();
    void answerRunsLaterOnTheMainThread();
    void destroyedPluginDropsScheduledAnswers();

private:
    // Sends a hand-off-like marker from this process: once the stand-in prints it, everything this
    // process sent before it has reached the stand-in too.
    static void sendMarker(const QString& identifier)
    {
        // Name and object are those of a real hand-off, so the child prints the marker as a
        // "handoff " line too. The key "marker" is what tells the two apart.
        DistributedNotificationCenter::defaultCenter()->postNotificationName(
            identifier + QStringLiteral(".osirixLink"), QStringLiteral("OsirixLink"),
            {{QStringLiteral("marker"), true}}, identifier);
    }

    QString m_markers;
};

// Checks the surroundings before any test touches them, then sets up one identifier that can be
// launched and one that cannot.
void TestCorvelLink::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable means the user's default data directory, so it is refused just like that
    // directory itself: the steps below write and delete desktop files there.
    QVERIFY2(!dataHome.isEmpty() && dataHome != QDir::homePath() + QStringLiteral("/.local/share"),
             "needs a private XDG_DATA_HOME");
    // The application that is not running yet: its desktop file starts the stand-in.
    QDir().mkpath(dataHome + QStringLiteral("/applications"));
    QFile desktop(dataHome + QStringLiteral("/applications/org.example.Launched.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // PELION_STAND_IN is a string literal that the preprocessor puts between its neighbours, so
    // the Exec line holds the program's path followed by its arguments.
    desktop.write("[Desktop Entry]\nType=Application\nName=Launched\nExec=" PELION_STAND_IN
                  " --identifier org.example.Launched\n");
    // Closing writes out the buffered text before another process has to read the file.
    desktop.close();
    // A desktop file left under this identifier could start a second child in the row where the
    // running name differs only in case.
    QFile::remove(dataHome + QStringLiteral("/applications/org.example.Linked.desktop"));
}

// wait is the sleep expected of the plug-in in seconds: 0.5 when the identifier has an owner on
// the bus, 3.0 when it has none.
void TestCorvelLink::handOffWaitsAndLaunches_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("standInOwns"); // empty: no stand-in runs
    QTest::addColumn<double>("wait");
    QTest::addColumn<bool>("handOffArrives");
    QTest::addColumn<bool>("launched");

    QTest::newRow("running") << "org.example.Linked"
                             << "org.example.Linked" << 0.5 << true << false;
    // Bus names are compared exactly, so org.example.linked does not count as org.example.Linked.
    // The child must see neither the activation nor the hand-off, and the longer wait applies.
    QTest::newRow("running under a name differing in case") << "org.example.Linked"
                                                            << "org.example.linked" << 3.0 << false << false;
    // No child is started by the test, so handOffArrives is not looked at for this row; what
    // counts is that the name appears on the bus.
    QTest::newRow("not running, started from its desktop file") << "org.example.Launched"
                                                                << "" << 3.0 << false << true;
}

void TestCorvelLink::handOffWaitsAndLaunches()
{
    QFETCH(QString, identifier);
    QFETCH(QString, standInOwns);
    QFETCH(double, wait);
    QFETCH(bool, handOffArrives);
    QFETCH(bool, launched);

    Environment environment(kStart);
    std::unique_ptr<StandInProcess> standIn;
    if (!standInOwns.isEmpty()) {
        standIn = std::make_unique<StandInProcess>(standInOwns);
        // Without this the child's start-up would race with the plug-in's look at the bus, and the
        // wait could come out as 3.0 instead of 0.5.
        QVERIFY(standIn->waitReady());
    }
    ViewerController viewer({study(QStringLiteral("Doe^Jane"), QStringLiteral("P1"),
                                   QVariant::fromValue(kBirth), QVariant::fromValue(kStudy))});
    RecordingLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, identifier);
    plugin.initPlugin();
    plugin.setViewerController(&viewer);

    QCOMPARE(plugin.filterImage(QStringLiteral("Corvel Link")), std::int64_t(0));
    // The whole list is compared, so a second sleep fails the test as well as one of the wrong
    // length.
    QCOMPARE(environment.clock.sleeps, std::vector<double>{wait});

    if (standIn) {
        // Goes to the name the child really owns, not to the plug-in's identifier, so it arrives
        // in both rows that have a child.
        sendMarker(standInOwns);
        const QString first = standIn->waitForLine(QStringLiteral("handoff "));
        // A timed-out line would look like a hand-off without a marker and pass the check below.
        QVERIFY(!first.isEmpty());
        if (handOffArrives) {
            QVERIFY2(!handOffOf(first).contains(QStringLiteral("marker")),
                     "the plug-in's hand-off came after");
            QVERIFY(handOffOf(standIn->waitForLine(QStringLiteral("handoff ")))
                        .contains(QStringLiteral("marker")));
        } else {
            // The marker was sent last, so finding it first proves that no hand-off reached the
            // child.
            QVERIFY(handOffOf(first).contains(QStringLiteral("marker")));
        }
        // The activation went out before the hand-off, on the same connection.
        QCOMPARE(standIn->count(QStringLiteral("activated")), handOffArrives ? 1 : 0);
    }
    if (launched) {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(identifier).value(), 20000);
        // This process was started through the desktop file, so no StandInProcess will kill it. It
        // is told to quit, and the name must be gone before the test ends, or a later run would
        // find the application already running.
        QDBusMessage quit = QDBusMessage::createMethodCall(identifier, QStringLiteral("/"),
                                                           QStringLiteral("org.pelion.LinkedStandIn"),
                                                           QStringLiteral("Quit"));
        QDBusConnection::sessionBus().call(quit);
        QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(identifier).value(), 20000);
    }
}

void TestCorvelLink::handOffCarriesTheStudyShown_data()
{
    QTest::addColumn<QVariant>("birth");
    QTest::addColumn<bool>("fromWorkerThread");
    QTest::addColumn<bool>("studyKeys"); // the study has a UID and an accession number
    QTest::addColumn<QStringList>("keys");
    // In alphabetical order because QJsonObject::keys() returns them sorted. This test therefore
    // says nothing about the order on the wire, which handOffKeysGoInTheProtocolsOrder checks.
    const QStringList all{"AccessionNumber", "DateOfBirth", "DateOfStudy",
                          "Identifier",      "Name",        "StudyInstanceUID"};
    QTest::newRow("whole study") << QVariant::fromValue(kBirth) << false << true << all;
    // The invalid variant makes study() omit the birth date, and the hand-off must then lack the
    // key instead of carrying an empty value.
    QTest::newRow("study without a birth date")
        << QVariant() << false << true
        << QStringList{"AccessionNumber", "DateOfStudy", "Identifier", "Name", "StudyInstanceUID"};
    QTest::newRow("study without UID or accession number")
        << QVariant::fromValue(kBirth) << false << false
        << QStringList{"DateOfBirth", "DateOfStudy", "Identifier", "Name"};
    // The host may call the filter on a thread of its own.
    QTest::newRow("run on a worker thread") << QVariant::fromValue(kBirth) << true << true << all;
}

void TestCorvelLink::handOffCarriesTheStudyShown()
{
    QFETCH(QVariant, birth);
    QFETCH(bool, fromWorkerThread);
    QFETCH(bool, studyKeys);
    QFETCH(QStringList, keys);
    QHash<QString, QVariant> more;
    if (studyKeys)
        more = {{QStringLiteral("series.study.studyInstanceUID"), QStringLiteral("1.2.3.4")},
                {QStringLiteral("series.study.accessionNumber"), QStringLiteral("A-77")}};

    Environment environment(kStart);
    StandInProcess standIn(QStringLiteral("org.example.Linked"));
    QVERIFY(standIn.waitReady());
    // The second image is the one shown; the first is another patient's.
    ViewerController viewer({study(QStringLiteral("Other^Patient"), QStringLiteral("P0"),
                                   QVariant::fromValue(Date(0.0)), QVariant::fromValue(Date(1.0))),
                             study(QStringLiteral("Müller^Zoë"), QStringLiteral("P-0042"), birth,
                                   QVariant::fromValue(kStudy), more)});
    // Indices start at zero. The name, identifier and dates of image 0 all differ, so a hand-off
    // taken from the wrong image fails.
    viewer.imageView()->setCurImage(1);
    RecordingLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));
    plugin.initPlugin();
    plugin.setViewerController(&viewer);
    // Starts at a value other than the expected 0, so the result has to come from filterImage.
    std::int64_t result = -1;
    if (fromWorkerThread) {
        std::thread worker([&] { result = plugin.filterImage(QString()); });
        // Joining blocks the main thread, so its event loop stands still meanwhile. A filterImage
        // that waited for work to run there would hang here.
        worker.join();
    } else {
        result = plugin.filterImage(QString());
    }
    QCOMPARE(result, std::int64_t(0));
    QCOMPARE(environment.clock.sleeps, std::vector<double>{0.5});

    const QJsonObject handOff = handOffOf(standIn.waitForLine(QStringLiteral("handoff ")));
    // Compares the complete list, so a surplus key fails just as a missing one does.
    QCOMPARE(handOff.keys(), keys);
    QCOMPARE(handOff.value("Name").toObject().value("type").toString(), QStringLiteral("text"));
    QCOMPARE(handOff.value("Name").toObject().value("value").toString(), QStringLiteral("Müller^Zoë"));
    QCOMPARE(handOff.value("Identifier").toObject().value("value").toString(), QStringLiteral("P-0042"));
    QCOMPARE(handOff.value("DateOfStudy").toObject().value("type").toString(), QStringLiteral("date"));
    QCOMPARE(handOff.value("DateOfStudy").toObject().value("value").toDouble(),
             kStudy.timeIntervalSince1970());
    if (birth.isValid()) {
        QCOMPARE(handOff.value("DateOfBirth").toObject().value("type").toString(), QStringLiteral("date"));
        QCOMPARE(handOff.value("DateOfBirth").toObject().value("value").toDouble(),
                 kBirth.timeIntervalSince1970());
    }
    if (studyKeys) {
        QCOMPARE(handOff.value("StudyInstanceUID").toObject().value("value").toString(),
                 QStringLiteral("1.2.3.4"));
        QCOMPARE(handOff.value("AccessionNumber").toObject().value("value").toString(),
                 QStringLiteral("A-77"));
    }
}

void TestCorvelLink::handOffKeysGoInTheProtocolsOrder()
{
    // This process plays the linked application on a connection of its own and reads the keys in the
    // order they came off the wire.
    QDBusConnection linked =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("ordered"));
    // Owning the name makes the application count as running, as the child does in the other
    // tests.
    QVERIFY(linked.registerService(QStringLiteral("org.example.Ordered")));
    WireKeys wire;
    // The empty service name accepts any sender. Taking the whole QDBusMessage leaves the user
    // info undecoded for WireKeys to walk.
    QVERIFY(linked.connect(QString(), QString::fromLatin1(DistributedNotificationCenter::kObjectPath),
                           QString::fromLatin1(DistributedNotificationCenter::kInterface),
                           QString::fromLatin1(DistributedNotificationCenter::kMember), &wire,
                           SLOT(receive(QDBusMessage))));

    Environment environment(kStart);
    ViewerController viewer(
        {study(QStringLiteral("Doe^Jane"), QStringLiteral("P1"), QVariant::fromValue(kBirth),
               QVariant::fromValue(kStudy),
               {{QStringLiteral("series.study.studyInstanceUID"), QStringLiteral("1.2.3.4")},
                {QStringLiteral("series.study.accessionNumber"), QStringLiteral("A-77")}})});
    RecordingLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Ordered"));
    plugin.setViewerController(&viewer);
    QCOMPARE(plugin.filterImage(QString()), std::int64_t(0));
    QTRY_COMPARE(wire.keys.size(), 1);
    QCOMPARE(wire.keys.constFirst(), (QStringList{"Name", "Identifier", "DateOfBirth", "DateOfStudy",
                                                  "StudyInstanceUID", "AccessionNumber"}));
    linked.unregisterService(QStringLiteral("org.example.Ordered"));
    // Qt keeps a connection made by connectToBus under its name until it is disconnected by that
    // name.
    QDBusConnection::disconnectFromBus(QStringLiteral("ordered"));
}

void TestCorvelLink::noImageShownSendsNothing()
{
    Environment environment(kStart);
    StandInProcess standIn(QStringLiteral("org.example.Linked"));
    QVERIFY(standIn.waitReady());
    ViewerController viewer(
        {study(QStringLiteral("Doe^Jane"), QStringLiteral("P1"), QVariant(), QVariant())});
    // The viewer has one image, at index 0, so index 3 selects none. The second call below covers
    // having no viewer at all.
    viewer.imageView()->setCurImage(3);
    RecordingLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));
    plugin.setViewerController(&viewer);
    QCOMPARE(plugin.filterImage(QString()), std::int64_t(0));
    plugin.setViewerController(nullptr);
    QCOMPARE(plugin.filterImage(QString()), std::int64_t(0));
    // Both calls wait as they do for any running application, although neither has anything to
    // send.
    QCOMPARE(environment.clock.sleeps, (std::vector<double>{0.5, 0.5}));
    sendMarker(QStringLiteral("org.example.Linked"));
    // One marker serves for both calls: had either sent a hand-off, that would be the first line
    // taken.
    QVERIFY(handOffOf(standIn.waitForLine(QStringLiteral("handoff "))).contains(QStringLiteral("marker")));
}

void TestCorvelLink::onlyTheOwnersAnswersAreConverted()
{
    Environment environment(kStart);
    StandInProcess standIn(QStringLiteral("org.example.Linked"));
    QVERIFY(standIn.waitReady());
    RecordingLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));
    // Must come before the posts, because here the answers reach the plug-in over the bus and not
    // by a direct call.
    plugin.initPlugin();

    const QString name = QStringLiteral("org.example.Linked.osirixLink");
    // This process does not own the identifier: its answer is a forgery.
    QVERIFY(DistributedNotificationCenter::defaultCenter()->postNotificationName(
        name, QStringLiteral("OsirixLinkReturn"), {{QStringLiteral("Name"), QStringLiteral("forged")}}));
    // The owner's own hand-off object is not an answer.
    QVERIFY(
        standIn.post(QStringLiteral("OsirixLink"), {{QStringLiteral("Name"), QStringLiteral("hand-off")}}));
    // post() returns after the child has replied, so this answer is sent after the two messages
    // that must be ignored.
    QVERIFY(
        standIn.post(QStringLiteral("OsirixLinkReturn"), {{QStringLiteral("Name"), QStringLiteral("real")},
                                                          {QStringLiteral("JPEG"), QByteArray("bytes")}}));

    // Each of the three was queued to this process before the last one.
    QTRY_COMPARE(plugin.calls.size(), 1);
    const RecordingLink::Call& call = plugin.calls.constFirst();
    QVERIFY(call.onMainThread);
    QCOMPARE(call.notification.name, name);
    QCOMPARE(call.notification.object, QStringLiteral("OsirixLinkReturn"));
    QCOMPARE(call.notification.userInfo.value(QStringLiteral("Name")).toString(), QStringLiteral("real"));
    QCOMPARE(call.notification.userInfo.value(QStringLiteral("JPEG")).toByteArray(), QByteArray("bytes"));
    // The sender is the unique name the bus gave the owner's connection, not the identifier
    // itself.
    QCOMPARE(call.notification.sender, DistributedNotificationCenter::defaultCenter()->ownerOfName(
                                           QStringLiteral("org.example.Linked")));
    // The forgery left one line saying who sent it.
    QCOMPARE(environment.log.size(), 1);
    // Unique bus names begin with a colon, hence the one in the prefix. The owner's message with
    // the other object leaves no line.
    QVERIFY2(environment.log.constFirst().startsWith(QLatin1String("answer dropped: sent by :")),
             qPrintable(environment.log.constFirst()));
}

// Calls the notification method directly, without initPlugin or a posted answer. The child is
// there so that the identifier has an owner whose name can serve as the sender.
void TestCorvelLink::answerRunsLaterOnTheMainThread()
{
    StandInProcess standIn(QStringLiteral("org.example.Linked"));
    QVERIFY(standIn.waitReady());
    RecordingLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));

    DistributedNotification answer;
    answer.name = QStringLiteral("org.example.Linked.osirixLink");
    answer.object = QStringLiteral("OsirixLinkReturn");
    answer.userInfo = {{QStringLiteral("n"), qlonglong(1)}};
    answer.sender =
        DistributedNotificationCenter::defaultCenter()->ownerOfName(QStringLiteral("org.example.Linked"));
    QVERIFY(!answer.sender.isEmpty());

    plugin.notifiedOfLinkFromCorvel(answer);
    // Reuses the same object on purpose: if the plug-in kept a reference instead of a copy, both
    // calls would report 2.
    answer.userInfo[QStringLiteral("n")] = qlonglong(2);
    plugin.notifiedOfLinkFromCorvel(answer);
    // No event loop has run since the two calls, so a conversion seen here would have run inside
    // notifiedOfLinkFromCorvel.
    QCOMPARE(plugin.calls.size(), 0);
    QTRY_COMPARE(plugin.calls.size(), 2);
    // In the order they were scheduled, each with its own notification.
    QCOMPARE(plugin.calls.at(0).notification.userInfo.value(QStringLiteral("n")), QVariant(qlonglong(1)));
    QCOMPARE(plugin.calls.at(1).notification.userInfo.value(QStringLiteral("n")), QVariant(qlonglong(2)));
    QCOMPARE(plugin.calls.at(1).notification.sender, answer.sender);
    QVERIFY(plugin.calls.at(0).onMainThread);
}

void TestCorvelLink::destroyedPluginDropsScheduledAnswers()
{
    StandInProcess standIn(QStringLiteral("org.example.Linked"));
    QVERIFY(standIn.waitReady());
    const QString name = QStringLiteral("org.example.Linked.osirixLink");
    QList<DistributedNotification> seen;
    DistributedNotificationCenter* center = DistributedNotificationCenter::defaultCenter();
    // Shows later that the late answer did reach this process, so that the missing conversion
    // cannot be put down to a lost message.
    QVERIFY(center->addObserver(
        &seen, [&](const DistributedNotification& n) { seen.append(n); }, name,
        QStringLiteral("OsirixLinkReturn")));

    auto plugin = std::make_unique<RecordingLink>();
    plugin->setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));
    plugin->initPlugin();
    DistributedNotification answer;
    answer.object = QStringLiteral("OsirixLinkReturn");
    answer.sender = center->ownerOfName(QStringLiteral("org.example.Linked"));
    // Leaves a conversion scheduled. The event loop must not turn between here and reset(), or it
    // would run while the plug-in still exists.
    plugin->notifiedOfLinkFromCorvel(answer);
    const int before = g_conversions;
    plugin.reset();
    // An answer on the bus after the plug-in is gone reaches only the test's own observer.
    QVERIFY(
        standIn.post(QStringLiteral("OsirixLinkReturn"), {{QStringLiteral("Name"), QStringLiteral("late")}}));
    QTRY_COMPARE(seen.size(), 1);
    bool drained = false;
    // Queued after the scheduled conversion, so once this has run, that one has had its turn as
    // well.
    MainThread::perform([&] { drained = true; });
    QTRY_VERIFY(drained);
    QCOMPARE(g_conversions, before);
    // The observer writes to seen by reference and must be gone before seen goes out of scope.
    center->removeObserver(&seen);
}

// Runs under a QCoreApplication, so no display is needed. RecordingLink compares threads with that
// application object.
QTEST_GUILESS_MAIN(TestCorvelLink)
#include "tst_CorvelLink.moc"
