/*
 * Claims the application id as a name on the bus, then either serves requests under it or passes
 * this start's files to the process that holds it. start() drives this: claimName() exports an
 * ApplicationService and asks for the name, and if another process has it, handOver() calls that
 * process's object. There the call arrives in an ApplicationService slot, which checks the
 * caller's user and emits a signal of its SingleInstance. m_role keeps the outcome and tells the
 * destructor whether anything is left to unregister.
 */
#include "platform/widgets/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>
#include <unistd.h>

namespace {
// Must equal the D-Bus Interface class info of ApplicationService, or handOver() would call an
// interface that the object does not export.
const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
}

// The org.freedesktop.Application object of the primary instance.
class ApplicationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationService(SingleInstance* owner) : m_owner(owner) {}

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData)
    {
        Q_UNUSED(platformData);
        if (fromThisUser())
            emit m_owner->activateRequested();
    }

    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        Q_UNUSED(platformData);
        if (!fromThisUser())
            return;
        QStringList files;
        for (const QString& uri : uris) {
            const QUrl url(uri);
            // Other entries are dropped one by one: of a file URI and an http address only the
            // file is opened. If none remain, the request counts as a plain activation.
            if (url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()))
                files.append(url.toLocalFile());
        }
        if (files.isEmpty())
            emit m_owner->activateRequested();
        else
            emit m_owner->openRequested(files);
    }

    // The program has no actions of its own to run; an action request only brings it forward.
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData)
    {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        if (fromThisUser())
            emit m_owner->activateRequested();
    }

private:
    // A session bus normally admits its own user only; a bus that admits others must not let them open
    // files in this user's program.
    bool fromThisUser()
    {
        // A direct call within the process has no D-Bus message to look a sender up in.
        if (!calledFromDBus())
            return true;
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        // A failed lookup counts as a foreign user. The error reply makes the caller's handOver()
        // return false.
        if (uid.isValid() && uid.value() == ::getuid())
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the session's own user may do this."));
        return false;
    }

    SingleInstance* m_owner;
};

SingleInstance::SingleInstance(const QString& applicationId, QObject* parent)
    : SingleInstance(applicationId, QDBusConnection::sessionBus(), parent)
{
}

SingleInstance::SingleInstance(const QString& applicationId, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_applicationId(applicationId), m_bus(bus)
{
}

SingleInstance::~SingleInstance()
{
    // The other roles have nothing registered, as claimName() undoes its own registration unless
    // it gets the name. m_service is destroyed after this body, when its object is already off the
    // bus.
    if (m_role == Role::Primary) {
        m_bus.unregisterObject(objectPath(m_applicationId));
        m_bus.unregisterService(m_applicationId);
    }
}

QString SingleInstance::objectPath(const QString& applicationId)
{
    return QLatin1Char('/') + QString(applicationId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

SingleInstance::Role SingleInstance::start(const QStringList& files)
{
    // Only the first call decides; a later one returns the same role and ignores its files.
    if (m_role != Role::Undecided)
        return m_role;
    // Stays the result unless a round below changes it, so every failure ends in Alone.
    m_role = Role::Alone;
    if (m_applicationId.isEmpty() || !m_bus.isConnected() || !m_bus.interface())
        return m_role;
    // A second round covers an owner that ended between our claim and our call.
    for (int attempt = 0; attempt < 2 && m_role == Role::Alone; ++attempt) {
        switch (claimName()) {
        case Claim::Owned:
            m_role = Role::Primary;
            break;
        case Claim::Failed:
            return m_role;
        case Claim::Taken:
            if (handOver(files))
                m_role = Role::HandedOver;
            break;
        }
    }
    return m_role;
}

SingleInstance::Claim SingleInstance::claimName()
{
    // The object is in place before the name is claimed, so a start racing with this one never finds
    // the name owned and nobody answering.
    const QString path = objectPath(m_applicationId);
    m_service = std::make_unique<ApplicationService>(this);
    // Exports only the slots marked Q_SCRIPTABLE.
    if (!m_bus.registerObject(path, m_service.get(), QDBusConnection::ExportScriptableSlots)) {
        m_service.reset();
        return Claim::Failed;
    }
    // Without queueing, a process refused the name cannot be given it later, while it runs alone.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
        m_bus.interface()->registerService(m_applicationId, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Owned;
    m_bus.unregisterObject(path);
    m_service.reset();
    // A valid reply means the bus answered and another process has the name; an invalid one means
    // the request itself failed, which start() does not retry.
    return claimed.isValid() ? Claim::Taken : Claim::Failed;
}

bool SingleInstance::handOver(const QStringList& files) const
{
    QStringList uris;
    for (const QString& file : files)
        uris.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded));
    QVariantMap platformData;
    for (const auto& [key, variable] : {std::pair{"activation-token", "XDG_ACTIVATION_TOKEN"},
                                        std::pair{"desktop-startup-id", "DESKTOP_STARTUP_ID"}}) {
        if (qEnvironmentVariableIsSet(variable))
            platformData.insert(QLatin1String(key), qEnvironmentVariable(variable));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_applicationId, objectPath(m_applicationId), kApplicationInterface,
                                       uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    // The arguments must match the chosen slot's parameters in number and order.
    if (uris.isEmpty())
        call << platformData;
    else
        call << uris << platformData;
    // Blocks the caller; an error reply or a timeout gives false, and start() then tries the claim
    // once more or runs alone.
    return m_bus.call(call, QDBus::Block, kHandOverTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

#include "SingleInstance.moc"
