/*
 * Records drawing steps as a list of elements and turns them into a QPainterPath or hands them to
 * the current drawing context. The appending methods also keep the current point and the start of
 * the subpath, which decide where the next line begins and where closing leads back to. Input with
 * non-finite numbers is dropped before it changes either.
 */
#include "platform/widgets/BezierPath.h"

#include "platform/widgets/DrawingContext.h"

#include <cmath>

namespace {

bool isFinitePoint(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool isFiniteRect(const QRectF& rect)
{
    return isFinitePoint(rect.topLeft()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

} // namespace

BezierPath BezierPath::bezierPathWithOvalInRect(const QRectF& rect)
{
    BezierPath path;
    path.appendBezierPathWithOvalInRect(rect);
    return path;
}

BezierPath BezierPath::bezierPathWithRect(const QRectF& rect)
{
    BezierPath path;
    path.appendBezierPathWithRect(rect);
    return path;
}

void BezierPath::moveToPoint(QPointF point)
{
    if (!isFinitePoint(point))
        return;
    m_elements.append({Element::Type::MoveTo, point, {}});
    m_currentPoint = m_subpathStart = point;
    m_hasCurrentPoint = true;
}

void BezierPath::lineToPoint(QPointF point)
{
    if (!isFinitePoint(point))
        return;
    if (!m_hasCurrentPoint) {
        moveToPoint(point);
        return;
    }
    m_elements.append({Element::Type::LineTo, point, {}});
    m_currentPoint = point;
}

void BezierPath::closePath()
{
    if (!m_hasCurrentPoint)
        return;
    // The current point returns to the subpath's start: after a move to (0, 0), lines to (10, 0)
    // and (10, 10) and a close, the next line starts at (0, 0).
    m_elements.append({Element::Type::Close, {}, {}});
    m_currentPoint = m_subpathStart;
}

void BezierPath::appendBezierPathWithOvalInRect(const QRectF& rect)
{
    if (!isFiniteRect(rect))
        return;
    // A negative size is turned round first: x 10, y 10, width -4, height 6 becomes x 6, y 10,
    // width 4, height 6, and the current point is then (10, 13).
    const QRectF normal = rect.normalized();
    m_elements.append({Element::Type::Oval, {}, normal});
    // Like Cocoa, the oval is a closed subpath that starts and ends at its right-hand middle.
    m_currentPoint = m_subpathStart = QPointF(normal.right(), normal.center().y());
    m_hasCurrentPoint = true;
}

void BezierPath::appendBezierPathWithRect(const QRectF& rect)
{
    if (!isFiniteRect(rect))
        return;
    const QRectF normal = rect.normalized();
    m_elements.append({Element::Type::Rect, {}, normal});
    m_currentPoint = m_subpathStart = normal.topLeft();
    m_hasCurrentPoint = true;
}

QList<QPointF> BezierPath::points() const
{
    QList<QPointF> result;
    for (const Element& element : m_elements) {
        // Close, Oval and Rect elements leave their point at its default, which must not show up
        // as a point of the path.
        if (element.type == Element::Type::MoveTo || element.type == Element::Type::LineTo)
            result.append(element.point);
    }
    return result;
}

QPainterPath BezierPath::toPainterPath() const
{
    QPainterPath path;
    // QPainterPath starts with the odd-even rule, which would leave holes where subpaths of the
    // same direction overlap.
    path.setFillRule(Qt::WindingFill);
    for (const Element& element : m_elements) {
        switch (element.type) {
        case Element::Type::MoveTo:
            path.moveTo(element.point);
            break;
        case Element::Type::LineTo:
            path.lineTo(element.point);
            break;
        case Element::Type::Close:
            path.closeSubpath();
            break;
        case Element::Type::Oval:
            path.addEllipse(element.rect);
            break;
        case Element::Type::Rect:
            path.addRect(element.rect);
            break;
        }
    }
    return path;
}

void BezierPath::stroke() const
{
    if (DrawingContext* context = DrawingContext::current())
        context->strokePath(*this);
}

void BezierPath::fill() const
{
    if (DrawingContext* context = DrawingContext::current())
        context->fillPath(*this);
}
