#include "platform/widgets/DrawingContext.h"

#include "platform/widgets/BezierPath.h"
#include "platform/widgets/StringDrawing.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

DrawingContext* g_current = nullptr;

// Few enough that a linear search is cheaper than hashing; a pass uses a handful of colours.
constexpr qsizetype kMaxCachedStyles = 16;
// The pen a text is drawn with: only its colour matters.
constexpr int kTextPen = -1;
// On raster devices an open polyline longer than this is stroked in pieces of this many segments. The
// pieces meet end to end; only the join at each meeting point is left to the two flat ends, a difference
// far below a pixel for the thin lines of a graph.
constexpr qsizetype kStrokePieceSegments = 64;

// Equal opaque ovals painted over each other darken their antialiased edge a little more with every copy;
// after this many copies the difference another one makes is below what the eye (or a 1% comparison)
// sees on all but a few pixels, so the copies after it are left out.
constexpr int kOvalCopiesPerPixel = 4;

bool g_drawEverything = false;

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

// Adds the triangle that closes the outer side of a bevelled join.
void addBevelTriangle(QPainterPath& triangles, QPointF before, QPointF joint, QPointF after, double width)
{
    const QPointF d1 = (joint - before) / QLineF(before, joint).length();
    const QPointF d2 = (after - joint) / QLineF(joint, after).length();
    const double cross = d1.x() * d2.y() - d1.y() * d2.x();
    const double side = (cross > 0.0 ? -1.0 : 1.0) * width / 2.0;
    triangles.moveTo(joint);
    triangles.lineTo(joint + QPointF(-d1.y(), d1.x()) * side);
    triangles.lineTo(joint + QPointF(-d2.y(), d2.x()) * side);
    triangles.closeSubpath();
}

void addPolyline(QPainterPath& path, const QList<QPointF>& points, bool closed, qsizetype from = 0,
                 qsizetype to = -1)
{
    if (to < 0)
        to = points.size() - 1;
    path.moveTo(points.at(from));
    if (from == to)
        path.lineTo(points.at(from));
    for (qsizetype i = from + 1; i <= to; ++i)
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
        // The cuts ascend, and the walk meets them in that order (a loop's first cut is where it starts),
        // so the next one to meet is enough: a zigzag line has a cut at almost every point.
        const qsizetype start = polyline.closed ? cuts.first() : 0;
        const qsizetype count = polyline.closed ? n + 1 : n;
        qsizetype nextCut = polyline.closed ? 1 : 0;
        Polyline piece;
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype i = start + k;
            piece.points.append(at(i));
            if (k > 0 && k < count - 1 && nextCut < cuts.size() && cuts.at(nextCut) == i % n) {
                ++nextCut;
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

void DrawingContext::saveGraphicsState()
{
    m_savedColors.append({m_fillColor, m_strokeColor});
}

void DrawingContext::restoreGraphicsState()
{
    if (m_savedColors.isEmpty())
        return;
    std::tie(m_fillColor, m_strokeColor) = m_savedColors.takeLast();
}

DrawingContextScope::DrawingContextScope(DrawingContext& context) : m_previous(g_current)
{
    g_current = &context;
}

DrawingContextScope::~DrawingContextScope()
{
    g_current = m_previous;
}

PainterDrawingContext::PainterDrawingContext(QPainter& painter) : m_painter(painter)
{
    if (painter.isActive() && painter.hasClipping() && isRaster() &&
        painter.deviceTransform().type() <= QTransform::TxScale) {
        m_clipPixels = painter.deviceTransform().mapRect(painter.clipBoundingRect());
        m_clips = true;
    }
}

PainterDrawingContext::~PainterDrawingContext()
{
    // States a pass left saved (a scope never ends early) still leave the painter as it was.
    while (savedStateCount() > 0 && m_painter.isActive())
        restoreGraphicsState();
    if (!m_prepared || !m_painter.isActive())
        return;
    m_painter.setPen(m_savedPen);
    m_painter.setBrush(m_savedBrush);
    const QPainter::RenderHints hints = m_painter.renderHints();
    if (const QPainter::RenderHints added = hints & ~m_savedHints)
        m_painter.setRenderHints(added, false);
    if (const QPainter::RenderHints removed = m_savedHints & ~hints)
        m_painter.setRenderHints(removed, true);
}

void PainterDrawingContext::prepare(bool textAntialiasing)
{
    if (!m_prepared) {
        m_savedPen = m_painter.pen();
        m_savedBrush = m_painter.brush();
        m_savedHints = m_painter.renderHints();
        m_prepared = true;
    }
    // Setting a hint makes the raster engine recompute its state, even when the hint is already on.
    QPainter::RenderHints wanted = QPainter::Antialiasing;
    if (textAntialiasing)
        wanted |= QPainter::TextAntialiasing;
    if ((m_painter.renderHints() & wanted) != wanted)
        m_painter.setRenderHints(wanted, true);
}

const QPen& PainterDrawingContext::pen(const PenKey& key)
{
    for (const CachedPen& cached : std::as_const(m_pens)) {
        if (cached.key == key)
            return cached.pen;
    }
    QPen pen(key.color.toQColor());
    if (key.cap != kTextPen) {
        pen.setWidthF(key.width);
        pen.setCapStyle(static_cast<Qt::PenCapStyle>(key.cap));
        pen.setJoinStyle(static_cast<Qt::PenJoinStyle>(key.join));
        pen.setMiterLimit(key.miterLimit);
    }
    if (m_pens.size() >= kMaxCachedStyles)
        m_pens.removeFirst();
    m_pens.append({key, pen});
    return m_pens.last().pen;
}

bool PainterDrawingContext::drawsEverything()
{
    return g_drawEverything;
}

void PainterDrawingContext::setDrawsEverything(bool everything)
{
    g_drawEverything = everything;
}

bool PainterDrawingContext::isRaster() const
{
    const QPaintEngine* engine = m_painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster;
}

bool PainterDrawingContext::outsideClip(const QRectF& bounds, double margin) const
{
    if (!m_clips || g_drawEverything)
        return false;
    const QTransform transform = m_painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || !std::isfinite(margin))
        return false;
    const QRectF device = transform.mapRect(bounds.normalized().adjusted(-margin, -margin, margin, margin))
                              .adjusted(-1, -1, 1, 1);
    // A rectangle of no width or height (a level line) still paints its margin: intersects() would say no.
    return device.right() < m_clipPixels.left() || device.left() > m_clipPixels.right() ||
           device.bottom() < m_clipPixels.top() || device.top() > m_clipPixels.bottom();
}

bool PainterDrawingContext::ovalAlreadyPainted(const QRectF& oval)
{
    // A translucent mark painted twice is darker than one painted once: only opaque ones merge.
    if (g_drawEverything || fillColor().alphaComponent() < 1.0 || !isRaster())
        return false;
    const QTransform transform = m_painter.deviceTransform();
    if (transform.type() > QTransform::TxScale)
        return false;
    const QRectF device = transform.mapRect(oval);
    if (device.size() != m_ovalSize || fillColor() != m_ovalColor) {
        m_ovalPixels.clear();
        m_ovalSize = device.size();
        m_ovalColor = fillColor();
    }
    const QPointF centre = device.center();
    if (!(std::fabs(centre.x()) < 1e9) || !(std::fabs(centre.y()) < 1e9))
        return false;
    const double left = std::floor(centre.x());
    const double top = std::floor(centre.y());
    // Left out where no pixel it could touch is let through. Decided by the centre's pixel, as the count
    // is, so that copies on one pixel are all left out or all counted, as without the clip.
    if (m_clips && !QRectF(left - m_ovalSize.width() / 2.0 - 1.0, top - m_ovalSize.height() / 2.0 - 1.0,
                           m_ovalSize.width() + 3.0, m_ovalSize.height() + 3.0)
                        .intersects(m_clipPixels))
        return true;
    const auto x = static_cast<quint32>(static_cast<qint32>(left));
    const auto y = static_cast<quint32>(static_cast<qint32>(top));
    int& painted = m_ovalPixels[(static_cast<quint64>(x) << 32) | y];
    if (painted >= kOvalCopiesPerPixel)
        return true;
    ++painted;
    return false;
}

const QBrush& PainterDrawingContext::brush(const Color& color)
{
    for (const CachedBrush& cached : std::as_const(m_brushes)) {
        if (cached.color == color)
            return cached.brush;
    }
    if (m_brushes.size() >= kMaxCachedStyles)
        m_brushes.removeFirst();
    m_brushes.append({color, QBrush(color.toQColor())});
    return m_brushes.last().brush;
}

void PainterDrawingContext::strokePath(const BezierPath& path)
{
    endOvalRun();
    const double width = path.lineWidth();
    if (!std::isfinite(width) || width < 0.0)
        return;
    // The joins that Cocoa bevels are split off below; no miter that remains is long enough for Qt to clip.
    const PenKey key{strokeColor(), width, static_cast<int>(qtCap(path.lineCapStyle())),
                     static_cast<int>(qtJoin(path.lineJoinStyle())), std::max(path.miterLimit(), 1.0)};

    // A single segment, most of a graph's strokes (every bar is made of them): it has no joins to check,
    // and drawn as a line it needs neither the stroke geometry nor a QPainterPath.
    const QList<BezierPath::Element>& elements = path.elements();
    if (elements.size() == 2 && elements.at(0).type == BezierPath::Element::Type::MoveTo &&
        elements.at(1).type == BezierPath::Element::Type::LineTo) {
        const QPointF from = elements.at(0).point;
        const QPointF to = elements.at(1).point;
        if (from != to) {
            // A square cap reaches half the width past the end, the corners of a wide one a little more.
            if (outsideClip(QRectF(from, to), width))
                return;
            prepare();
            m_painter.setPen(pen(key));
            m_painter.drawLine(QLineF(from, to));
            return;
        }
        // Zero length: flat caps paint nothing; other caps paint their shape below.
        if (path.lineCapStyle() == BezierPath::LineCap::Butt)
            return;
    }

    const StrokeGeometry geometry = strokeGeometry(path);
    if (geometry.polylines.isEmpty() && geometry.shapes.isEmpty())
        return;

    QList<Polyline> pieces;
    QList<std::array<QPointF, 3>> bevels;
    const bool bevelled = width > 0.0 && path.lineJoinStyle() == BezierPath::LineJoin::Miter &&
                          splitAtBevels(geometry.polylines, path.miterLimit(), &pieces, &bevels);

    QPainterPath qtPath = geometry.shapes;
    QList<QPainterPath> longLines;
    const bool raster = !g_drawEverything && isRaster() && strokeColor().alphaComponent() >= 1.0;
    // On a clipped painter, lines that cannot reach the clip are left out (a miter reaches at most
    // miterLimit × half the width from its joint). Qt makes one outline of a path's subpaths, and those
    // left out add nothing to it inside the clip.
    const double reach = width * (std::max(path.miterLimit(), 1.0) / 2.0 + 1.0);
    auto outside = [&](const QList<QPointF>& points, qsizetype from, qsizetype to) {
        if (!m_clips)
            return false;
        double minX = points.at(from).x(), maxX = minX;
        double minY = points.at(from).y(), maxY = minY;
        for (qsizetype i = from + 1; i <= to; ++i) {
            const QPointF& p = points.at(i);
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        return outsideClip(QRectF(QPointF(minX, minY), QPointF(maxX, maxY)), reach);
    };
    for (const Polyline& polyline : bevelled ? pieces : geometry.polylines) {
        const qsizetype segments = polyline.points.size() - 1;
        if (!raster || polyline.closed || segments <= kStrokePieceSegments) {
            if (!outside(polyline.points, 0, segments))
                addPolyline(qtPath, polyline.points, polyline.closed);
            continue;
        }
        for (qsizetype from = 0; from < segments; from += kStrokePieceSegments) {
            const qsizetype to = std::min(from + kStrokePieceSegments, segments);
            if (outside(polyline.points, from, to))
                continue;
            QPainterPath piece;
            addPolyline(piece, polyline.points, false, from, to);
            longLines.append(piece);
        }
    }
    prepare();
    // Qt strokes all subpaths of one path as one outline, so where lines cross a translucent colour is
    // not painted twice; opaque long lines are stroked piece by piece (see the class comment).
    m_painter.setPen(pen(key));
    m_painter.setBrush(Qt::NoBrush);
    if (!qtPath.isEmpty())
        m_painter.drawPath(qtPath);
    for (const QPainterPath& piece : std::as_const(longLines))
        m_painter.drawPath(piece);
    if (bevelled) {
        // The bevels touch their segments only along edges; where a translucent colour's edge pixels
        // meet there, they blend twice, which opaque colours do not show.
        QPainterPath triangles;
        triangles.setFillRule(Qt::WindingFill);
        for (const auto& bevel : bevels) {
            // Within half the width of its joint.
            if (!outsideClip(QRectF(bevel[1], bevel[1]), width))
                addBevelTriangle(triangles, bevel[0], bevel[1], bevel[2], width);
        }
        if (!triangles.isEmpty())
            m_painter.fillPath(triangles, brush(strokeColor()));
    }
}

void PainterDrawingContext::fillPath(const BezierPath& path)
{
    // A lone oval, every mark of a graph: Qt fills it from its rectangle without building a path.
    const QList<BezierPath::Element>& elements = path.elements();
    if (elements.size() == 1 && elements.at(0).type == BezierPath::Element::Type::Oval) {
        const QRectF& oval = elements.at(0).rect;
        if (!(oval.width() > 0.0) || !(oval.height() > 0.0))
            return;
        if (ovalAlreadyPainted(oval))
            return;
        prepare();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(brush(fillColor()));
        m_painter.drawEllipse(oval);
        return;
    }
    endOvalRun();
    const QPainterPath qtPath = path.toPainterPath();
    if (qtPath.isEmpty())
        return;
    prepare();
    m_painter.fillPath(qtPath, brush(fillColor()));
}

void PainterDrawingContext::drawText(const QString& text, QPointF topLeft, const QFont& font,
                                     const Color& color)
{
    endOvalRun();
    if (text.isEmpty() || !std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y()))
        return;
    const TextBlockLayout layout(text, font);
    prepare(true);
    m_painter.setPen(pen({color, 1.0, kTextPen, kTextPen, 0.0}));
    layout.draw(m_painter, topLeft);
}

void PainterDrawingContext::frameRect(const QRectF& rect)
{
    endOvalRun();
    const QRectF r = rect.normalized();
    if (!(r.width() > 0.0) || !(r.height() > 0.0) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return;
    // Four strips rather than a stroked outline, so the frame lies exactly inside the rectangle.
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(r);
    if (r.width() > 2.0 && r.height() > 2.0)
        frame.addRect(r.adjusted(1.0, 1.0, -1.0, -1.0));
    prepare();
    m_painter.fillPath(frame, brush(fillColor()));
}

void PainterDrawingContext::saveGraphicsState()
{
    // Ovals under a clip may not be painted; the run of merged ones starts again on either side of it.
    endOvalRun();
    DrawingContext::saveGraphicsState();
    m_painter.save();
}

void PainterDrawingContext::restoreGraphicsState()
{
    if (savedStateCount() == 0)
        return;
    endOvalRun();
    DrawingContext::restoreGraphicsState();
    m_painter.restore();
}

void PainterDrawingContext::clipToRect(const QRectF& rect)
{
    endOvalRun();
    const QRectF r = rect.normalized();
    // A rectangle that is empty or not finite leaves nothing to draw in.
    const bool usable = r.width() > 0.0 && r.height() > 0.0 && std::isfinite(r.left()) &&
                        std::isfinite(r.top()) && std::isfinite(r.width()) && std::isfinite(r.height());
    m_painter.setClipRect(usable ? r : QRectF(), Qt::IntersectClip);
}

void frameRect(const QRectF& rect)
{
    if (DrawingContext* context = DrawingContext::current())
        context->frameRect(rect);
}

void rectClip(const QRectF& rect)
{
    if (DrawingContext* context = DrawingContext::current())
        context->clipToRect(rect);
}

GraphicsStateScope::GraphicsStateScope() : m_context(DrawingContext::current())
{
    if (m_context)
        m_context->saveGraphicsState();
}

GraphicsStateScope::~GraphicsStateScope()
{
    if (m_context)
        m_context->restoreGraphicsState();
}
