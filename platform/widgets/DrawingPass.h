#pragma once

#include <functional>

class DrawingContext;
class QPainter;
class QRectF;
class QWidget;

// Runs one drawing pass of a view. An exception must not leave a paint event (it would end the process):
// a pass that throws draws nothing more and is reported through reportFailure() (Guarded.h) once control
// is back in the event loop, never from inside the paint event. A view that keeps failing is reported
// once, not once per frame, until one of its passes succeeds again.
class DrawingPass
{
public:
    // Runs draw with context current. Returns false when it threw.
    static bool run(QWidget* view, DrawingContext& context, const std::function<void()>& draw);
    // The same with a painter context on painter.
    static bool run(QWidget* view, QPainter& painter, const std::function<void()>& draw);
    // A pass that draws the view's own rectangle (origin top-left, the view's size) into an active painter
    // for export or printing: scaled uniformly to fit target, placed at its top-left and clipped to it.
    // Draws nothing for an empty view or target.
    static bool renderInto(QWidget* view, QPainter& painter, const QRectF& target,
                           const std::function<void()>& draw);
};
