#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

// An exception that leaves a Qt slot, event handler or paint event ends the process. Every entry point
// from Qt into a document runs its work through guarded(), which catches the failure and reports it.

// Shows a failure to the user: what was being done and why it failed. The default shows a message box
// over parent.
using FailureReporter = std::function<void(QWidget* parent, const QString& what, const QString& reason)>;

// Replaces the reporter (tests record failures instead of showing message boxes); an empty function
// restores the message box. Returns the previous reporter.
FailureReporter setFailureReporter(FailureReporter reporter);
void reportFailure(QWidget* parent, const QString& what, const QString& reason);

namespace detail {
QString describeException(const std::exception& e);
}

// Runs f; an exception it throws is reported as the failure of `what` and swallowed. True when f
// returned normally. Use it at every point where Qt calls into document code.
template <class F> bool guarded(QWidget* parent, const QString& what, F&& f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        reportFailure(parent, what, detail::describeException(e));
    } catch (...) {
        reportFailure(parent, what, QStringLiteral("An unexpected internal error occurred."));
    }
    return false;
}
