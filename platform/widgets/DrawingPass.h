#pragma once

#include <functional>

class DrawingContext;
class QPainter;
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
};
