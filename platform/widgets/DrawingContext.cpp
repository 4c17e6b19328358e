#include "platform/widgets/DrawingContext.h"

#include "platform/widgets/BezierPath.h"
#include "platform/widgets/StringDrawing.h"

#include <QPainter>

#include <cmath>

namespace {

DrawingContext* g_current = nullptr;

Qt::PenCapStyle qtCap(BezierPath::LineCap cap)
{
    switch (cap) {
    case BezierPath::LineCap::Round:
        return Qt::RoundCap;
    case BezierPath::LineCap::Square:
        return Qt::SquareCap;
    case BezierPath::LineCap::Butt:
        break;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(BezierPath::LineJoin join)
{
    switch (join) {
    case BezierPath::LineJoin::Round:
        return Qt::RoundJoin;
    case BezierPath::LineJoin::Bevel:
        return Qt::BevelJoin;
    case BezierPath::LineJoin::Miter:
        break;
    }
    return Qt::MiterJoin;
}

// Cocoa limits the miter length (inner to outer corner) to limit × width; Qt limits the distance from
// the outer edge's end to the miter tip to limit × width / 2. The two agree when Qt gets
// sqrt(limit² − 1); a limit of 1 or less bevels every join in both.
double qtMiterLimit(double cocoaLimit)
{
    if (!(cocoaLimit > 1.0))
        return 0.0;
    return std::sqrt(cocoaLimit * cocoaLimit - 1.0);
}

// The Qt path to stroke. Zero-length segments are left out: with flat caps Cocoa paints nothing for them,
// and a zero-length segment in the middle of a line would otherwise give the join an undefined direction.
// A subpath that is all one point keeps one zero-length segment only when its caps paint something.
QPainterPath strokeablePath(const BezierPath& path)
{
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    bool open = false;
    bool hasSegment = false;
    QPointF start;
    QPointF last;
    auto finishSubpath = [&]() {
        if (open && !hasSegment && path.lineCapStyle() != BezierPath::LineCap::Butt) {
            result.moveTo(start);
            result.lineTo(start);
        }
        open = false;
        hasSegment = false;
    };
    for (const BezierPath::Element& element : path.elements()) {
        switch (element.type) {
        case BezierPath::Element::Type::MoveTo:
            finishSubpath();
            open = true;
            start = last = element.point;
            break;
        case BezierPath::Element::Type::LineTo:
            if (element.point == last)
                break;
            if (!hasSegment)
                result.moveTo(start);
            result.lineTo(element.point);
            hasSegment = true;
            last = element.point;
            break;
        case BezierPath::Element::Type::Close:
            if (hasSegment)
                result.closeSubpath();
            finishSubpath();
            last = start;
            break;
        case BezierPath::Element::Type::Oval:
            finishSubpath();
            result.addEllipse(element.rect);
            break;
        case BezierPath::Element::Type::Rect:
            finishSubpath();
            result.addRect(element.rect);
            break;
        }
    }
    finishSubpath();
    return result;
}

} // namespace

DrawingContext::~DrawingContext()
{
    if (g_current == this)
        g_current = nullptr;
}

DrawingContext* DrawingContext::current()
{
    return g_current;
}

DrawingContextScope::DrawingContextScope(DrawingContext& context) : m_previous(g_current)
{
    g_current = &context;
}

DrawingContextScope::~DrawingContextScope()
{
    g_current = m_previous;
}

void PainterDrawingContext::strokePath(const BezierPath& path)
{
    const double width = path.lineWidth();
    if (!std::isfinite(width) || width < 0.0)
        return;
    const QPainterPath qtPath = strokeablePath(path);
    if (qtPath.isEmpty())
        return;
    QPen pen(strokeColor().toQColor(), width, Qt::SolidLine, qtCap(path.lineCapStyle()),
             qtJoin(path.lineJoinStyle()));
    pen.setMiterLimit(qtMiterLimit(path.miterLimit()));
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(qtPath);
    m_painter.restore();
}

void PainterDrawingContext::fillPath(const BezierPath& path)
{
    const QPainterPath qtPath = path.toPainterPath();
    if (qtPath.isEmpty())
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.fillPath(qtPath, fillColor().toQColor());
    m_painter.restore();
}

void PainterDrawingContext::drawText(const QString& text, QPointF topLeft, const QFont& font,
                                     const Color& color)
{
    if (text.isEmpty() || !std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y()))
        return;
    const TextBlockLayout layout(text, font);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setPen(color.toQColor());
    layout.draw(m_painter, topLeft);
    m_painter.restore();
}

void PainterDrawingContext::frameRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    if (!(r.width() > 0.0) || !(r.height() > 0.0) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return;
    // Four strips rather than a stroked outline, so the frame lies exactly inside the rectangle.
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(r);
    if (r.width() > 2.0 && r.height() > 2.0)
        frame.addRect(r.adjusted(1.0, 1.0, -1.0, -1.0));
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.fillPath(frame, fillColor().toQColor());
    m_painter.restore();
}

void frameRect(const QRectF& rect)
{
    if (DrawingContext* context = DrawingContext::current())
        context->frameRect(rect);
}
