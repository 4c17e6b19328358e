#pragma once

#include <QString>

#include <exception>
#include <functional>

class DrawingContext;
class QObject;
class QPainter;

// Entry points from Qt into drawing and view input. An exception must not leave a paint or input event
// (it would end the process), so these run the work, catch what it throws and report it: a failed drawing
// pass draws nothing more, and is reported once per view until a pass of that view succeeds again, not
// once per frame; a failed input action is reported every time.
class DrawingPass
{
public:
    // Receives each report; the default shows a warning message box once control is back in the event
    // loop (never from inside a paint event).
    using FailureReporter = std::function<void(QObject* source, const QString& message)>;

    // Runs draw with context current. Returns false when it threw.
    static bool run(QObject* view, DrawingContext& context, const std::function<void()>& draw);
    // The same with a painter context on painter.
    static bool run(QObject* view, QPainter& painter, const std::function<void()>& draw);

    // Runs an input action (a click, a key). Returns false when it threw.
    static bool runAction(QObject* source, const std::function<void()>& action);

    // nullptr restores the default reporter.
    static void setFailureReporter(FailureReporter reporter);
    static void report(QObject* source, const QString& message);

    static QString describe(std::exception_ptr exception);
};
