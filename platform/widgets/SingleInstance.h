#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class ApplicationService;

// Keeps one running instance of the application per user session, the freedesktop way. The first start
// owns the application's id (reverse DNS, e.g. org.pelion.Pelion) as its well-known name on the session
// bus and serves org.freedesktop.Application on the id's object path (/org/pelion/Pelion); a later start
// hands its files (Open) or just itself (Activate) to that instance and ends. Without a session bus, or
// when the owner of the name does not answer, a start runs alone. Calls from another user are refused.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        // Not started yet.
        Undecided,
        // This process owns the name and receives the requests of later starts.
        Primary,
        // The running instance took the files: this process has nothing left to do.
        HandedOver,
        // No bus, or no answer from the owner of the name: this process runs on its own.
        Alone
    };

    // On the session bus.
    explicit SingleInstance(const QString& applicationId, QObject* parent = nullptr);
    SingleInstance(const QString& applicationId, const QDBusConnection& bus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name, or hands files (made absolute, as file URIs) to the instance that owns it.
    Role start(const QStringList& files);
    Role role() const { return m_role; }

    // "/" and the id with its dots as slashes.
    static QString objectPath(const QString& applicationId);
    // How long a later start waits for the running instance to take its files.
    static constexpr int kHandOverTimeoutMs = 5000;

signals:
    // A later start without files.
    void activateRequested();
    // A later start with files (absolute local paths).
    void openRequested(const QStringList& files);

private:
    enum class Claim
    {
        Owned,
        Taken,
        Failed
    };
    Claim claimName();
    bool handOver(const QStringList& files) const;

    QString m_applicationId;
    QDBusConnection m_bus;
    Role m_role = Role::Undecided;
    std::unique_ptr<ApplicationService> m_service;
};
