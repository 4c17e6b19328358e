#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

// The stand-in linked application run as a child process, with its output lines.
class StandInProcess
{
public:
    StandInProcess(const QString& identifier, const QStringList& options = {}) : m_identifier(identifier)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(PELION_STAND_IN),
                        QStringList{QStringLiteral("--identifier"), identifier} + options);
    }
    ~StandInProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Waits for the first line starting with prefix that was not yet taken; the line, or empty.
    QString waitForLine(const QString& prefix, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
            for (int i = m_taken; i < m_lines.size(); ++i) {
                if (m_lines.at(i).startsWith(prefix)) {
                    m_taken = i + 1;
                    return m_lines.at(i);
                }
            }
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return QString();
            m_process.waitForReadyRead(100);
        }
    }
    bool waitReady() { return !waitForLine(QStringLiteral("ready ")).isEmpty(); }

    // Every line so far (read without waiting).
    QStringList lines()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        return m_lines;
    }
    int count(const QString& prefix)
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // Makes the stand-in post a notification under its own name from its own connection.
    bool post(const QString& object, const QVariantMap& userInfo)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_identifier, QStringLiteral("/"),
                                                           QStringLiteral("org.pelion.LinkedStandIn"),
                                                           QStringLiteral("Post"));
        call << object << QVariant::fromValue(userInfo);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    QProcess& process() { return m_process; }

private:
    QString m_identifier;
    QProcess m_process;
    QStringList m_lines;
    int m_taken = 0;
};
