/*
 * Holds the one failure reporter of the process and shows a message box when none is set. Failures
 * reach reportFailure() with a reason text, which describeException() builds from a standard
 * exception.
 */
#include "platform/widgets/Guarded.h"

#include "platform/core/AssertionHandler.h"

#include <QMessageBox>
#include <QWidget>

namespace {

FailureReporter& currentReporter()
{
    // Created on first use, so it exists however early a reporter is set.
    static FailureReporter reporter;
    return reporter;
}

} // namespace

FailureReporter setFailureReporter(FailureReporter reporter)
{
    FailureReporter previous = std::move(currentReporter());
    currentReporter() = std::move(reporter);
    return previous;
}

void reportFailure(QWidget* parent, const QString& what, const QString& reason)
{
    if (currentReporter()) {
        currentReporter()(parent, what, reason);
        return;
    }
    QMessageBox box(QMessageBox::Critical, what, what, QMessageBox::Ok, parent);
    box.setInformativeText(reason);
    // Blocks in a nested event loop until the user closes the box.
    box.exec();
}

namespace detail {

QString describeException(const std::exception& e)
{
    if (const auto* failure = dynamic_cast<const AssertionFailure*>(&e)) {
        return QStringLiteral("Internal check failed in %1 (%2, line %3): %4")
            .arg(failure->method(), failure->file())
            .arg(failure->line())
            .arg(failure->description());
    }
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? QStringLiteral("An internal error occurred.") : text;
}

} // namespace detail
