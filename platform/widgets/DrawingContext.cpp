#include "platform/widgets/DrawingContext.h"

#include "platform/widgets/BezierPath.h"
#include "platform/widgets/StringDrawing.h"

#include <QPainter>
#include <algorithm>
#include <array>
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

struct Polyline
{
    QList<QPointF> points;
    bool closed = false;
};

// The path's geometry prepared for stroking: its line subpaths as polylines and its ovals and rectangles
// as Qt shapes. Zero-length segments are left out: with flat caps Cocoa paints nothing for them, and a
// zero-length segment in the middle of a line would give the join there an undefined direction. A
// subpath that is all one point is kept only when its caps paint something.
struct StrokeGeometry
{
    QList<Polyline> polylines;
    QPainterPath shapes;
};

StrokeGeometry strokeGeometry(const BezierPath& path)
{
    StrokeGeometry geometry;
    geometry.shapes.setFillRule(Qt::WindingFill);
    Polyline current;
    auto finish = [&]() {
        if (current.points.size() > 1 ||
            (current.points.size() == 1 && path.lineCapStyle() != BezierPath::LineCap::Butt))
            geometry.polylines.append(current);
        current = Polyline();
    };
    for (const BezierPath::Element& element : path.elements()) {
        switch (element.type) {
        case BezierPath::Element::Type::MoveTo:
            finish();
            current.points.append(element.point);
            break;
        case BezierPath::Element::Type::LineTo:
            if (current.points.isEmpty() || current.points.last() != element.point)
                current.points.append(element.point);
            break;
        case BezierPath::Element::Type::Close:
            if (current.points.size() > 1 && current.points.last() == current.points.first())
                current.points.removeLast();
            current.closed = current.points.size() > 1;
            finish();
            break;
        case BezierPath::Element::Type::Oval:
            finish();
            geometry.shapes.addEllipse(element.rect);
            break;
        case BezierPath::Element::Type::Rect:
            finish();
            geometry.shapes.addRect(element.rect);
            break;
        }
    }
    finish();
    return geometry;
}

// Cocoa bevels a miter join whose miter would be longer than limit × width, that is when
// 1 / sin(angle / 2) > limit for the angle between the two segments. Qt clips such a miter instead, so
// those joins are built here.
bool needsBevel(QPointF before, QPointF joint, QPointF after, double miterLimit)
{
    const QPointF a = before - joint;
    const QPointF b = after - joint;
    const double lengths = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
    const double cosine = std::clamp((a.x() * b.x() + a.y() * b.y()) / lengths, -1.0, 1.0);
    const double sineOfHalf = std::sqrt((1.0 - cosine) / 2.0);
    return sineOfHalf * miterLimit < 1.0;
}

// The triangle that closes the outer side of a bevelled join.
QPainterPath bevelTriangle(QPointF before, QPointF joint, QPointF after, double width)
{
    const QPointF d1 = (joint - before) / QLineF(before, joint).length();
    const QPointF d2 = (after - joint) / QLineF(joint, after).length();
    const double cross = d1.x() * d2.y() - d1.y() * d2.x();
    const double side = (cross > 0.0 ? -1.0 : 1.0) * width / 2.0;
    QPainterPath triangle;
    triangle.moveTo(joint);
    triangle.lineTo(joint + QPointF(-d1.y(), d1.x()) * side);
    triangle.lineTo(joint + QPointF(-d2.y(), d2.x()) * side);
    triangle.closeSubpath();
    return triangle;
}

void addPolyline(QPainterPath& path, const QList<QPointF>& points, bool closed)
{
    path.moveTo(points.first());
    if (points.size() == 1)
        path.lineTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    if (closed)
        path.closeSubpath();
}

// Splits the polylines at the joins to bevel, collecting those joins. False when there are none.
bool splitAtBevels(const QList<Polyline>& polylines, double miterLimit, QList<Polyline>* pieces,
                   QList<std::array<QPointF, 3>>* bevels)
{
    for (const Polyline& polyline : polylines) {
        const QList<QPointF>& p = polyline.points;
        const qsizetype n = p.size();
        auto at = [&](qsizetype i) { return p.at(((i % n) + n) % n); };
        QList<qsizetype> cuts;
        if (polyline.closed ? n >= 2 : n >= 3) {
            const qsizetype firstJoint = polyline.closed ? 0 : 1;
            const qsizetype lastJoint = polyline.closed ? n - 1 : n - 2;
            for (qsizetype i = firstJoint; i <= lastJoint; ++i) {
                if (needsBevel(at(i - 1), at(i), at(i + 1), miterLimit)) {
                    cuts.append(i);
                    bevels->append({at(i - 1), at(i), at(i + 1)});
                }
            }
        }
        if (cuts.isEmpty()) {
            pieces->append(polyline);
            continue;
        }
        // A closed loop is opened at its first cut and walked once round; an open line from its start.
        const qsizetype start = polyline.closed ? cuts.first() : 0;
        const qsizetype count = polyline.closed ? n + 1 : n;
        Polyline piece;
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype i = start + k;
            piece.points.append(at(i));
            if (k > 0 && k < count - 1 && cuts.contains(i % n)) {
                pieces->append(piece);
                piece = Polyline();
                piece.points.append(at(i));
            }
        }
        pieces->append(piece);
    }
    return !bevels->isEmpty();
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
    const StrokeGeometry geometry = strokeGeometry(path);
    if (geometry.polylines.isEmpty() && geometry.shapes.isEmpty())
        return;
    const QColor color = strokeColor().toQColor();
    QPen pen(color, width, Qt::SolidLine, qtCap(path.lineCapStyle()), qtJoin(path.lineJoinStyle()));
    // The joins that Cocoa bevels are split off below; no miter that remains is long enough for Qt to clip.
    pen.setMiterLimit(std::max(path.miterLimit(), 1.0));

    QList<Polyline> pieces;
    QList<std::array<QPointF, 3>> bevels;
    const bool bevelled = width > 0.0 && path.lineJoinStyle() == BezierPath::LineJoin::Miter &&
                          splitAtBevels(geometry.polylines, path.miterLimit(), &pieces, &bevels);

    QPainterPath qtPath = geometry.shapes;
    for (const Polyline& polyline : bevelled ? pieces : geometry.polylines)
        addPolyline(qtPath, polyline.points, polyline.closed);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    // Qt strokes all subpaths of one path as one outline, so where lines cross a translucent colour is
    // not painted twice.
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(qtPath);
    if (bevelled) {
        // The bevels touch their segments only along edges; where a translucent colour's edge pixels
        // meet there, they blend twice, which opaque colours do not show.
        QPainterPath triangles;
        triangles.setFillRule(Qt::WindingFill);
        for (const auto& bevel : bevels)
            triangles.addPath(bevelTriangle(bevel[0], bevel[1], bevel[2], width));
        m_painter.fillPath(triangles, color);
    }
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
