#include "platform/widgets/DrawingContext.h"

#include "platform/widgets/BezierPath.h"
#include "platform/widgets/LineBands.h"
#include "platform/widgets/PixelBlend.h"
#include "platform/widgets/StringDrawing.h"

#include <QPaintEngine>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

DrawingContext* g_current = nullptr;

// Few enough that a linear search is cheaper than hashing; a pass uses a handful of colours.
constexpr qsizetype kMaxCachedStyles = 16;
// The pen a text is drawn with: only its colour matters.
constexpr int kTextPen = -1;

// Equal opaque ovals painted over each other darken their antialiased edge a little more with every copy;
// after this many copies the difference another one makes is below what the eye (or a 1% comparison)
// sees on all but a few pixels, so the copies after it are left out.
constexpr int kOvalCopiesPerPixel = 4;

bool g_drawEverything = false;

// A device coordinate in the 16.16 fixed point of Qt's rasterizer, cut as it cuts it.
inline qint64 toFixed(double v)
{
    return static_cast<qint64>(v * 65536.0);
}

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
LineBands::Triangle bevelTriangle(QPointF before, QPointF joint, QPointF after, double width)
{
    const QPointF d1 = (joint - before) / QLineF(before, joint).length();
    const QPointF d2 = (after - joint) / QLineF(joint, after).length();
    const double cross = d1.x() * d2.y() - d1.y() * d2.x();
    const double side = (cross > 0.0 ? -1.0 : 1.0) * width / 2.0;
    return {joint, joint + QPointF(-d1.y(), d1.x()) * side, joint + QPointF(-d2.y(), d2.x()) * side};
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
    // A pass nested in another (a view rendered into another's painter) paints after what the outer one
    // has drawn so far.
    if (auto* outer = dynamic_cast<PainterDrawingContext*>(DrawingContext::current()))
        outer->flushWaiting();
    if (painter.isActive() && painter.hasClipping() && isRaster() &&
        painter.deviceTransform().type() <= QTransform::TxScale) {
        m_clipPixels = painter.deviceTransform().mapRect(painter.clipBoundingRect());
        m_clips = true;
    }
}

PainterDrawingContext::~PainterDrawingContext()
{
    if (m_painter.isActive())
        flushWaiting();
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

void PainterDrawingContext::flushBars()
{
    if (m_bars.isEmpty())
        return;
    const QList<PendingBar> bars = std::move(m_bars);
    m_bars.clear();
    // What Qt's raster engine paints for an axis-aligned rectangle on these devices: each pixel covered
    // by the rectangle's area times 255, measured as Qt's rasterizer does in 16.16 fixed point from the
    // edges cut to that precision, and the colour blended over it with that coverage. The bars of a
    // stack share their columns; a row that a later bar covers whole gets its fully covered pixels from
    // that bar alone, since nothing of what lay under them shows, and only its edge pixels blend.
    auto covered = [](qint64 from, qint64 to, int pixel) {
        const qint64 start = qint64(pixel) << 16;
        return std::clamp<qint64>(std::min(start + 65536, to) - std::max(start, from), 0, 65536);
    };
    const int firstColumn = std::max(int(m_barLeft >> 16), m_barClip.left());
    const int lastColumn = std::min(int((m_barRight + 65535) >> 16) - 1, m_barClip.right());
    if (firstColumn > lastColumn)
        return;
    const int width = lastColumn - firstColumn + 1;
    QVarLengthArray<qint64, 64> columns(width);
    QVarLengthArray<uint, 64> fullRowAlpha(width);
    int firstFull = width;
    int lastFull = -1;
    for (int i = 0; i < width; ++i) {
        columns[i] = covered(m_barLeft, m_barRight, firstColumn + i) * 255;
        fullRowAlpha[i] = static_cast<uint>((columns[i] << 16) >> 32);
        if (fullRowAlpha[i] >= 255) {
            firstFull = std::min(firstFull, i);
            lastFull = i;
        }
    }
    auto rowsOf = [&](const PendingBar& bar) {
        return std::pair(std::max(int(bar.top >> 16), m_barClip.top()),
                         std::min(int((bar.bottom + 65535) >> 16) - 1, m_barClip.bottom()));
    };
    int firstRow = std::numeric_limits<int>::max();
    int lastRow = std::numeric_limits<int>::min();
    for (const PendingBar& bar : bars) {
        const auto [from, to] = rowsOf(bar);
        firstRow = std::min(firstRow, from);
        lastRow = std::max(lastRow, to);
    }
    if (firstRow > lastRow)
        return;
    // Per row, the last bar that covers it whole.
    QVarLengthArray<qsizetype, 1024> lastWhole(lastRow - firstRow + 1);
    std::fill(lastWhole.begin(), lastWhole.end(), qsizetype(-1));
    if (firstFull <= lastFull) {
        for (qsizetype j = 0; j < bars.size(); ++j) {
            const int from = std::max(int((bars.at(j).top + 65535) >> 16), firstRow);
            const int to = std::min(int(bars.at(j).bottom >> 16) - 1, lastRow);
            for (int y = from; y <= to; ++y)
                lastWhole[y - firstRow] = j;
        }
    }
    uchar* bits = m_barImage->bits();
    const qsizetype stride = m_barImage->bytesPerLine();
    for (qsizetype j = 0; j < bars.size(); ++j) {
        const PendingBar& bar = bars.at(j);
        const QRgb color = bar.color;
        // The bars are opaque (see fillLineRect).
        auto blend = [color](QRgb& pixel, uint alpha) {
            if (alpha > 0)
                blendOver(pixel, color, alpha);
        };
        const auto [from, to] = rowsOf(bar);
        for (int y = from; y <= to; ++y) {
            const qint64 height = covered(bar.top, bar.bottom, y);
            if (height == 0)
                continue;
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride) + firstColumn;
            const bool hidden = lastWhole[y - firstRow] > j;
            if (height == 65536) {
                for (int i = 0; i < std::min(firstFull, width); ++i)
                    blend(line[i], fullRowAlpha[i]);
                if (!hidden && firstFull <= lastFull)
                    std::fill(line + firstFull, line + lastFull + 1, color);
                for (int i = std::max(lastFull + 1, firstFull); i < width; ++i)
                    blend(line[i], fullRowAlpha[i]);
                continue;
            }
            for (int i = 0; i < width; ++i) {
                if (!hidden || i < firstFull || i > lastFull)
                    blend(line[i], static_cast<uint>((height * columns[i]) >> 32));
            }
        }
    }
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

QImage* PainterDrawingContext::pixelTarget()
{
    if (g_drawEverything || !m_painter.isActive() || !isRaster() || m_painter.opacity() != 1.0 ||
        m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPaintDevice* device = m_painter.device();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Written in place only while the painter is its one user, so that no copy shares the pixels.
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) ||
        !image->isDetached())
        return nullptr;
    if (!m_pixelClipWorkedOut) {
        m_pixelClipWorkedOut = true;
        m_pixelClipUsable = true;
        if (!m_painter.hasClipping()) {
            m_pixelClip = image->rect();
        } else {
            // Only a rectangle on whole device pixels, which Qt clips to exactly as this code does. Its
            // path says whether it is a rectangle (Qt gives it on whole units), its bounds where it lies.
            const QPainterPath clip = m_painter.clipPath();
            const QRectF shape = clip.boundingRect();
            bool rectangle = clip.elementCount() <= 6 && shape.width() > 0.0 && shape.height() > 0.0;
            for (int i = 0; rectangle && i < clip.elementCount(); ++i) {
                const QPainterPath::Element e = clip.elementAt(i);
                rectangle = (e.x == shape.left() || e.x == shape.right()) &&
                            (e.y == shape.top() || e.y == shape.bottom());
            }
            const QRectF bounds = m_painter.clipBoundingRect();
            rectangle = rectangle && std::fabs(bounds.left() - shape.left()) <= 1.0 &&
                        std::fabs(bounds.right() - shape.right()) <= 1.0 &&
                        std::fabs(bounds.top() - shape.top()) <= 1.0 &&
                        std::fabs(bounds.bottom() - shape.bottom()) <= 1.0;
            const QTransform transform = m_painter.deviceTransform();
            const QRectF device = transform.mapRect(bounds);
            auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6 && std::fabs(v) < 1e7; };
            if (rectangle && transform.type() <= QTransform::TxScale && whole(device.left()) &&
                whole(device.top()) && whole(device.right()) && whole(device.bottom()))
                m_pixelClip =
                    QRect(QPoint(int(std::round(device.left())), int(std::round(device.top()))),
                          QPoint(int(std::round(device.right())) - 1, int(std::round(device.bottom())) - 1))
                        .intersected(image->rect());
            else
                m_pixelClipUsable = false;
        }
    }
    return image;
}

bool PainterDrawingContext::fillLineRect(QPointF from, QPointF to, double width, const PenKey& key)
{
    const QTransform transform = m_painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || std::fabs(transform.m11()) != std::fabs(transform.m22()))
        return false;
    // Thinner lines Qt draws with its hairline stroker, whose edges differ.
    const double w = width * std::fabs(transform.m11());
    if (!(w > 1.0) || !std::isfinite(w) || !(key.color.alphaComponent() >= 1.0))
        return false;
    const QPointF a = transform.map(from);
    const QPointF b = transform.map(to);
    // Straight down only: Qt works out a line straight across from its middle, rounding differently.
    if (a.x() != b.x())
        return false;
    const double left = a.x() - w / 2.0;
    const double right = a.x() + w / 2.0;
    const double top = std::min(a.y(), b.y());
    const double bottom = std::max(a.y(), b.y());
    if (!(std::fabs(left) < 1e7) || !(std::fabs(right) < 1e7) || !(std::fabs(top) < 1e7) ||
        !(std::fabs(bottom) < 1e7))
        return false;
    QImage* image = pixelTarget();
    if (!image || !m_pixelClipUsable)
        return false;
    const QRect pixels = QRect(QPoint(int(std::floor(left)), int(std::floor(top))),
                               QPoint(int(std::ceil(right)) - 1, int(std::ceil(bottom)) - 1))
                             .intersected(m_pixelClip);
    if (pixels.isEmpty())
        return true;
    const qint64 l = toFixed(left);
    const qint64 r = toFixed(right);
    if (!m_bars.isEmpty() &&
        (image != m_barImage || l != m_barLeft || r != m_barRight || m_pixelClip != m_barClip))
        flushBars();
    flushMarks();
    m_barImage = image;
    m_barLeft = l;
    m_barRight = r;
    m_barClip = m_pixelClip;
    m_bars.append({toFixed(top), toFixed(bottom), qPremultiply(pen(key).color().rgba())});
    return true;
}

bool PainterDrawingContext::writeOval(const QRectF& oval)
{
    QImage* image = pixelTarget();
    if (!image || !m_pixelClipUsable)
        return false;
    const QTransform toDevice = m_painter.deviceTransform();
    const QColor& color = brush(fillColor()).color();
    if (image != m_markImage)
        flushMarks();
    if (!m_discs.writes(*image, toDevice, oval, color)) {
        flushMarks();
        return m_discs.fill(*image, m_pixelClip, toDevice, oval, color);
    }
    m_markImage = image;
    m_marks.append({oval, color, m_pixelClip, toDevice});
    return true;
}

void PainterDrawingContext::flushMarks()
{
    if (m_marks.isEmpty())
        return;
    const QList<DiscWriter::Mark> marks = std::move(m_marks);
    m_marks.clear();
    if (DiscWriter::fillOnCores(*m_markImage, marks))
        return;
    for (const DiscWriter::Mark& mark : marks)
        m_discs.fill(*m_markImage, mark.clip, mark.toDevice, mark.oval, mark.color);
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
            if (path.lineCapStyle() == BezierPath::LineCap::Butt && fillLineRect(from, to, width, key))
                return;
            flushWaiting();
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
    flushWaiting();

    QList<Polyline> pieces;
    QList<std::array<QPointF, 3>> bevels;
    const bool bevelled = width > 0.0 && path.lineJoinStyle() == BezierPath::LineJoin::Miter &&
                          splitAtBevels(geometry.polylines, path.miterLimit(), &pieces, &bevels);

    QPainterPath qtPath = geometry.shapes;
    const QTransform toDevice = m_painter.deviceTransform();
    // Opaque lines wider than a device pixel on a raster device are stroked in bands (see strokeInBands);
    // hairlines are stroked by Qt segment by segment, in linear time, and other lines as one path. On an
    // image, long open lines of either kind may be stroked on several cores (see strokeOnCores); hairlines
    // only when nothing else shares their path, which would otherwise be painted before them.
    const bool opaqueOnRaster = !g_drawEverything && isRaster() && strokeColor().alphaComponent() >= 1.0 &&
                                toDevice.type() <= QTransform::TxScale && toDevice.isInvertible();
    const bool inBands =
        opaqueOnRaster && width * std::max(std::fabs(toDevice.m11()), std::fabs(toDevice.m22())) > 1.0;
    const QList<Polyline>& polylines = bevelled ? pieces : geometry.polylines;
    const bool openHairlines =
        opaqueOnRaster && !inBands && geometry.shapes.isEmpty() &&
        std::all_of(polylines.cbegin(), polylines.cend(),
                    [](const Polyline& polyline) { return !polyline.closed && polyline.points.size() > 1; });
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
    LineBands::Lines openLines;
    for (const Polyline& polyline : polylines) {
        if (inBands && !polyline.closed && polyline.points.size() > 1)
            openLines.append(&polyline.points);
        else if (outside(polyline.points, 0, polyline.points.size() - 1))
            continue;
        else if (openHairlines)
            openLines.append(&polyline.points);
        else
            LineBands::addPolyline(qtPath, polyline.points, polyline.closed);
    }
    prepare();
    m_painter.setPen(pen(key));
    m_painter.setBrush(Qt::NoBrush);
    if (!qtPath.isEmpty())
        m_painter.drawPath(qtPath);
    // The bevels touch their segments only along edges; where a translucent colour's edge pixels meet
    // there, they blend twice, which opaque colours do not show. Filled after the lines.
    LineBands::Triangles triangles;
    for (const auto& bevel : bevels) {
        // Within half the width of its joint.
        if (!outsideClip(QRectF(bevel[1], bevel[1]), width))
            triangles.append(bevelTriangle(bevel[0], bevel[1], bevel[2], width));
    }
    const bool miterJoins = path.lineJoinStyle() == BezierPath::LineJoin::Miter;
    const double miterLimit = std::max(path.miterLimit(), 1.0);
    QImage* image = openLines.isEmpty() ? nullptr : pixelTarget();
    const bool onCores = image && m_pixelClipUsable &&
                         LineBands::strokeOnCores(m_painter, *image, m_pixelClip, openLines, triangles, width,
                                                  miterJoins, miterLimit, inBands);
    if (!onCores && inBands && !openLines.isEmpty()) {
        LineBands::strokeInBands(m_painter, openLines, toDevice, width, miterJoins, miterLimit,
                                 m_clips ? &m_clipPixels : nullptr);
    } else if (!onCores && !openLines.isEmpty()) {
        QPainterPath hairlines;
        for (const QList<QPointF>* points : std::as_const(openLines))
            LineBands::addPolyline(hairlines, *points, false);
        m_painter.drawPath(hairlines);
    }
    if (!onCores && !triangles.isEmpty()) {
        QPainterPath fill;
        fill.setFillRule(Qt::WindingFill);
        for (const LineBands::Triangle& triangle : std::as_const(triangles))
            LineBands::addTriangle(fill, triangle);
        m_painter.fillPath(fill, brush(strokeColor()));
    }
}

void PainterDrawingContext::fillPath(const BezierPath& path)
{
    flushBars();
    // A lone oval, every mark of a graph: Qt fills it from its rectangle without building a path.
    const QList<BezierPath::Element>& elements = path.elements();
    if (elements.size() == 1 && elements.at(0).type == BezierPath::Element::Type::Oval) {
        const QRectF& oval = elements.at(0).rect;
        if (!(oval.width() > 0.0) || !(oval.height() > 0.0))
            return;
        if (ovalAlreadyPainted(oval) || writeOval(oval))
            return;
        flushMarks();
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
    flushMarks();
    prepare();
    m_painter.fillPath(qtPath, brush(fillColor()));
}

void PainterDrawingContext::drawText(const QString& text, QPointF topLeft, const QFont& font,
                                     const Color& color)
{
    flushWaiting();
    endOvalRun();
    if (text.isEmpty() || !std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y()))
        return;
    const std::shared_ptr<const TextBlockLayout> layout = TextBlockLayout::shared(text, font);
    prepare(true);
    m_painter.setPen(pen({color, 1.0, kTextPen, kTextPen, 0.0}));
    layout->draw(m_painter, topLeft);
}

void PainterDrawingContext::frameRect(const QRectF& rect)
{
    flushWaiting();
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
    m_pixelClipWorkedOut = false;
    // Ovals under a clip may not be painted; the run of merged ones starts again on either side of it.
    endOvalRun();
    DrawingContext::saveGraphicsState();
    m_painter.save();
}

void PainterDrawingContext::restoreGraphicsState()
{
    if (savedStateCount() == 0)
        return;
    m_pixelClipWorkedOut = false;
    endOvalRun();
    DrawingContext::restoreGraphicsState();
    m_painter.restore();
}

void PainterDrawingContext::clipToRect(const QRectF& rect)
{
    m_pixelClipWorkedOut = false;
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
