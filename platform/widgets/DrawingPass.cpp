#include "platform/widgets/DrawingPass.h"

#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/Guarded.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace {

constexpr const char* kFailureReportedProperty = "_pelion_drawingFailureReported";

QString describe(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return detail::describeException(e);
    } catch (...) {
    }
    return QCoreApplication::translate("DrawingPass", "An unexpected internal error occurred.");
}

// unlessReported: the view's mark is looked at (and set) once the report reaches the view's thread, for a
// pass that ran on another.
void reportLater(QWidget* view, const QString& reason, bool unlessReported = false)
{
    QPointer<QWidget> guard(view);
    QObject* context = view ? static_cast<QObject*>(view) : QCoreApplication::instance();
    // Queued to the view's thread, from whichever thread drew.
    QMetaObject::invokeMethod(
        context,
        [guard, reason, unlessReported]() {
            if (unlessReported && guard) {
                if (guard->property(kFailureReportedProperty).toBool())
                    return;
                guard->setProperty(kFailureReportedProperty, true);
            }
            reportFailure(guard ? guard->window() : nullptr,
                          QCoreApplication::translate("DrawingPass", "The view could not be drawn."), reason);
        },
        Qt::QueuedConnection);
}

} // namespace

bool DrawingPass::run(QWidget* view, DrawingContext& context, const std::function<void()>& draw)
{
    std::exception_ptr failure;
    try {
        DrawingContextScope scope(context);
        draw();
    } catch (...) {
        failure = std::current_exception();
    }
    // The mark of a failure reported is the view's own thread's to keep: a pass on another thread (an
    // export's second picture) leaves it to the report, which that thread runs after its own pass has
    // marked the same failure, so the failure is told once.
    if (view && QThread::currentThread() != view->thread()) {
        if (failure)
            reportLater(view, describe(failure), true);
        return !failure;
    }
    const bool alreadyReported = view && view->property(kFailureReportedProperty).toBool();
    if (!failure) {
        if (alreadyReported)
            view->setProperty(kFailureReportedProperty, QVariant());
        return true;
    }
    if (!alreadyReported) {
        if (view)
            view->setProperty(kFailureReportedProperty, true);
        reportLater(view, describe(failure));
    }
    return false;
}

bool DrawingPass::run(QWidget* view, QPainter& painter, const std::function<void()>& draw)
{
    PainterDrawingContext context(painter);
    return run(view, context, draw);
}

bool DrawingPass::renderInto(QWidget* view, QPainter& painter, const QRectF& target,
                             const std::function<void()>& draw)
{
    if (!view || view->width() <= 0 || view->height() <= 0 || !(target.width() > 0.0) ||
        !(target.height() > 0.0))
        return false;
    const double scale = std::min(target.width() / view->width(), target.height() / view->height());
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(view->size())), Qt::IntersectClip);
    const bool ok = run(view, painter, draw);
    painter.restore();
    return ok;
}
