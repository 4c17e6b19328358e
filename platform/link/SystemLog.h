#pragma once

#include <QString>
#include <functional>

// The system log: one line per message to syslog (under the program's name) and to stderr. A test or
// a host may install its own handler to see what would be logged.
class SystemLog
{
public:
    using Handler = std::function<void(const QString& message)>;

    static void log(const QString& message);

    // Installs handler in place of the default (an empty handler restores the default); returns the
    // handler that was in place.
    static Handler setHandler(Handler handler);
};
