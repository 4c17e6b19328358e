/*
 * Passes each message to the installed handler or, when there is none, to syslog and stderr. One
 * mutex guards the handler: log copies it out and setHandler swaps it, so the two can run on
 * different threads.
 */
#include "platform/link/SystemLog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <syslog.h>

namespace {

QMutex& handlerMutex()
{
    static QMutex mutex;
    return mutex;
}

SystemLog::Handler& installedHandler()
{
    static SystemLog::Handler handler;
    return handler;
}

void defaultLog(const QString& message)
{
    // openlog keeps the pointer it is given, so the identity must outlive every later syslog call.
    static const QByteArray identity = [] {
        // Read once, at the first message that takes the default route; a later change of
        // application name does not alter the syslog identity.
        QByteArray name = QCoreApplication::applicationName().toUtf8();
        return name.isEmpty() ? QByteArray("pelion") : name;
    }();
    static const bool opened = [] {
        openlog(identity.constData(), LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    const QByteArray line = message.toUtf8();
    syslog(LOG_NOTICE, "%s", line.constData());
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace

void SystemLog::log(const QString& message)
{
    // Copied under the lock but called after its release, so a handler may call log or setHandler
    // without deadlocking.
    Handler handler;
    {
        QMutexLocker lock(&handlerMutex());
        handler = installedHandler();
    }
    if (handler)
        handler(message);
    else
        defaultLog(message);
}

SystemLog::Handler SystemLog::setHandler(Handler handler)
{
    QMutexLocker lock(&handlerMutex());
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}
