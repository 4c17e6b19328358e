// A stand-in for the linked application, for the link tests. It owns its identifier on the session
// bus, answers org.freedesktop.Application.Activate, prints every hand-off it receives and, when asked,
// answers it with an image file, echoing the hand-off's patient and study keys. Output (stdout, one line
// each, flushed):
//   ready <unique bus name>
//   activated
//   handoff <JSON: key -> {"type": text|date|data|integer|real|boolean|other, "value": ...}>
//   answered
// Options: --identifier ID (required), --answer-with FILE, --description TEXT, --unicast (answer only
// the sender of the hand-off), --exit-after-answers N. Also exports, on "/", org.pelion.LinkedStandIn
// with Post(s object, a{sv} userInfo) (posts under its own notification name) and Quit().
#include "platform/core/Date.h"
#include "platform/link/DistributedNotificationCenter.h"
#include "platform/link/Workspace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

namespace {

void say(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

QJsonObject describe(const QVariantMap& userInfo)
{
    QJsonObject json;
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) {
        const QVariant& v = it.value();
        QJsonObject entry;
        if (v.typeId() == QMetaType::QString) {
            entry[QStringLiteral("type")] = QStringLiteral("text");
            entry[QStringLiteral("value")] = v.toString();
        } else if (v.typeId() == qMetaTypeId<Date>()) {
            entry[QStringLiteral("type")] = QStringLiteral("date");
            entry[QStringLiteral("value")] = v.value<Date>().timeIntervalSince1970();
        } else if (v.typeId() == QMetaType::QByteArray) {
            entry[QStringLiteral("type")] = QStringLiteral("data");
            entry[QStringLiteral("value")] = QString::fromLatin1(v.toByteArray().toHex());
        } else if (v.typeId() == QMetaType::LongLong) {
            entry[QStringLiteral("type")] = QStringLiteral("integer");
            entry[QStringLiteral("value")] = v.toLongLong();
        } else {
            entry[QStringLiteral("type")] = QStringLiteral("other");
        }
        json[it.key()] = entry;
    }
    return json;
}

} // namespace

// Activate on the application's object path, as the desktop expects of a running application.
class Application : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public slots:
    void Activate(const QVariantMap&) { say("activated"); }
};

// The test's handle on the stand-in.
class Control : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pelion.LinkedStandIn")
public:
    Control(DistributedNotificationCenter* center, QString name) : m_center(center), m_name(std::move(name))
    {
    }
public slots:
    bool Post(const QString& object, const QVariantMap& userInfo)
    {
        return m_center->postNotificationName(m_name, object, userInfo);
    }
    void Quit() { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); }

private:
    DistributedNotificationCenter* m_center;
    QString m_name;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("identifier"), QStringLiteral("Bus name to own."), QStringLiteral("id")});
    parser.addOption(
        {QStringLiteral("answer-with"), QStringLiteral("Image to answer with."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("description"), QStringLiteral("StudyDescription of answers."),
                      QStringLiteral("text")});
    parser.addOption({QStringLiteral("unicast"), QStringLiteral("Answer only the sender of the hand-off.")});
    parser.addOption(
        {QStringLiteral("exit-after-answers"), QStringLiteral("Quit after N answers."), QStringLiteral("n")});
    parser.process(app);
    const QString identifier = parser.value(QStringLiteral("identifier"));
    if (identifier.isEmpty()) {
        std::fprintf(stderr, "linked-stand-in: --identifier is required\n");
        return 2;
    }
    QByteArray image;
    if (parser.isSet(QStringLiteral("answer-with"))) {
        QFile file(parser.value(QStringLiteral("answer-with")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "linked-stand-in: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        image = file.readAll();
    }
    const int exitAfter = parser.value(QStringLiteral("exit-after-answers")).toInt();

    QDBusConnection bus = QDBusConnection::sessionBus();
    DistributedNotificationCenter center(bus);
    const QString name = identifier + QStringLiteral(".osirixLink");
    Application application;
    Control control(&center, name);
    bus.registerObject(Workspace::applicationObjectPath(identifier), &application,
                       QDBusConnection::ExportAllSlots);
    bus.registerObject(QStringLiteral("/"), &control, QDBusConnection::ExportAllSlots);

    int answers = 0;
    center.addObserver(
        &center,
        [&](const DistributedNotification& handOff) {
            say("handoff " + QJsonDocument(describe(handOff.userInfo)).toJson(QJsonDocument::Compact));
            if (image.isEmpty())
                return;
            QVariantMap answer{{QStringLiteral("JPEG"), image}};
            for (const char* key :
                 {"Name", "Identifier", "DateOfBirth", "StudyInstanceUID", "AccessionNumber"}) {
                if (handOff.userInfo.contains(QLatin1String(key)))
                    answer.insert(QLatin1String(key), handOff.userInfo.value(QLatin1String(key)));
            }
            if (parser.isSet(QStringLiteral("description")))
                answer.insert(QStringLiteral("StudyDescription"),
                              parser.value(QStringLiteral("description")));
            if (parser.isSet(QStringLiteral("unicast")))
                center.postNotificationName(name, QStringLiteral("OsirixLinkReturn"), answer, handOff.sender);
            else
                center.postNotificationName(name, QStringLiteral("OsirixLinkReturn"), answer);
            say("answered");
            if (exitAfter > 0 && ++answers >= exitAfter)
                QTimer::singleShot(200, &app, &QCoreApplication::quit);
        },
        name, QStringLiteral("OsirixLink"));

    // The name last: whoever sees it owned can rely on everything above.
    if (!bus.registerService(identifier)) {
        std::fprintf(stderr, "linked-stand-in: cannot own %s\n", qPrintable(identifier));
        return 1;
    }
    say("ready " + bus.baseService().toUtf8());
    return app.exec();
}

#include "LinkedStandIn.moc"
