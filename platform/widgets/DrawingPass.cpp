/*
 * Runs a view's draw callback with a drawing context current and turns an exception into a false
 * result and a deferred report. The painter overload and renderInto() both lead to the context
 * overload, which does the catching. A dynamic property on the view remembers between passes that
 * a failure was reported.
 */
#include "platform/widgets/DrawingPass.h"

#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/Guarded.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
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

void reportLater(QWidget* view, const QString& reason)
{
    // The view may be deleted before the timer fires. As the timer's context it then cancels the
    // call; without a view the application is the context and the report has no parent.
    QPointer<QWidget> guard(view);
    QObject* context = view ? static_cast<QObject*>(view) : QCoreApplication::instance();
    QTimer::singleShot(0, context, [guard, reason]() {
        reportFailure(guard ? guard->window() : nullptr,
                      QCoreApplication::translate("DrawingPass", "The view could not be drawn."), reason);
    });
}

} // namespace

bool DrawingPass::run(QWidget* view, DrawingContext& context, const std::function<void()>& draw)
{
    std::exception_ptr failure;
    try {
        DrawingContextScope scope(context);
        draw();
    } catch (...) {
        // Only kept here; by the time it is described, the context scope has already been left.
        failure = std::current_exception();
    }
    const bool alreadyReported = view && view->property(kFailureReportedProperty).toBool();
    if (!failure) {
        // An invalid QVariant removes the dynamic property, so the next failure is reported again.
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
    // Unlike page placement this may enlarge: a 400 × 300 view in an 800 × 450 target gets min(2,
    // 1.5) = 1.5 and takes 600 × 450.
    const double scale = std::min(target.width() / view->width(), target.height() / view->height());
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    // Set after the transform, so the rectangle is in view coordinates; intersecting keeps the
    // caller's own clip in force.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(view->size())), Qt::IntersectClip);
    const bool ok = run(view, painter, draw);
    painter.restore();
    return ok;
}
