#include "platform/widgets/DrawingPass.h"

#include "platform/widgets/DrawingContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr const char* kFailureReportedProperty = "_pelion_drawingFailureReported";

void showWarning(QObject* source, const QString& message)
{
    QPointer<QObject> guard(source);
    QTimer::singleShot(0, qApp, [guard, message]() {
        QWidget* parent = qobject_cast<QWidget*>(guard.data());
        QMessageBox::warning(parent ? parent->window() : nullptr,
                             QCoreApplication::translate("DrawingPass", "Internal error"), message);
    });
}

DrawingPass::FailureReporter& reporter()
{
    static DrawingPass::FailureReporter current;
    return current;
}

template <typename Work>
bool guarded(Work&& work, QString* message)
{
    try {
        work();
        return true;
    } catch (...) {
        *message = DrawingPass::describe(std::current_exception());
        return false;
    }
}

} // namespace

bool DrawingPass::run(QObject* view, DrawingContext& context, const std::function<void()>& draw)
{
    QString message;
    const bool ok = guarded(
        [&]() {
            DrawingContextScope scope(context);
            draw();
        },
        &message);
    if (view) {
        const bool reported = view->property(kFailureReportedProperty).toBool();
        if (ok && reported)
            view->setProperty(kFailureReportedProperty, QVariant());
        else if (!ok && !reported)
            view->setProperty(kFailureReportedProperty, true);
        if (!ok && reported)
            return false;
    }
    if (!ok)
        report(view, message);
    return ok;
}

bool DrawingPass::run(QObject* view, QPainter& painter, const std::function<void()>& draw)
{
    PainterDrawingContext context(painter);
    return run(view, context, draw);
}

bool DrawingPass::runAction(QObject* source, const std::function<void()>& action)
{
    QString message;
    const bool ok = guarded(action, &message);
    if (!ok)
        report(source, message);
    return ok;
}

void DrawingPass::setFailureReporter(FailureReporter newReporter)
{
    reporter() = std::move(newReporter);
}

void DrawingPass::report(QObject* source, const QString& message)
{
    if (reporter())
        reporter()(source, message);
    else
        showWarning(source, message);
}

QString DrawingPass::describe(std::exception_ptr exception)
{
    try {
        if (exception)
            std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QCoreApplication::translate("DrawingPass", "An unknown error occurred.");
}
