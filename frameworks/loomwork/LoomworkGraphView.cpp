/*
 * Draws a graph's axes, ticks, labels and titles, and turns mouse positions into graph points for
 * clicks and tooltips. Painting goes through a cached image: a paint compares the image's key and
 * valid flag with the present state, draws all or the dirty part again through drawGraph(), then
 * copies the image to the screen. Output to another painter runs drawGraph() directly and leaves
 * the cache alone. Drawing and mouse handling share one pair of inverse mappings built on
 * plotArea(), so a change to one mapping must be made in the other too.
 */
#include "frameworks/loomwork/LoomworkGraphView.h"

#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingPass.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/StringDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinorTickLength = 3.0;
constexpr double kMajorTickLength = 6.0;
// Minor ticks closer than this are left out; labels closer than these are thinned to every 5, 10, 50, ...
constexpr double kMinTickSpacing = 2.0;
// Labels on the x axis stand side by side and need room for their width; those on the y axis are
// stacked and need only their height.
constexpr double kMinXLabelSpacing = 30.0;
constexpr double kMinYLabelSpacing = 14.0;
constexpr double kLabelFontSize = 9.0;
constexpr double kTitleFontSize = 11.0;
// No axis draws more ticks than this, whatever its range and interval.
constexpr double kMaxTicks = 5000.0;

// The span keeps its sign, so a reversed range mirrors the axis: from 10 to 0 it is -10, and the
// value 0 maps to the fraction (0 - 10) / -10 = 1.
double usableSpan(double from, double to)
{
    const double span = to - from;
    return (std::isfinite(span) && span != 0.0) ? span : 1.0;
}

// The smallest of 1, 5, 10, 50, 100, ... whose labels lie at least minSpacing apart; 0 for none.
double labelStep(double unitsPerValue, double minSpacing)
{
    // The negated comparison turns away NaN as well as zero and negative scales.
    if (!std::isfinite(unitsPerValue) || !(unitsPerValue > 0.0))
        return 0.0;
    // At 0.5 units per value and a spacing of 30, the steps 1, 5, 10 and 50 give 0.5, 2.5, 5 and
    // 25 units, so 100 (50 units) is chosen.
    for (double decade = 1.0; decade < 1e300; decade *= 10.0) {
        for (double multiple : {1.0, 5.0}) {
            if (decade * multiple * unitsPerValue >= minSpacing)
                return decade * multiple;
        }
    }
    return 0.0;
}

// The multiples of step within [from, to] (either order), or nothing when there would be too many.
QList<double> multiplesIn(double from, double to, double step)
{
    QList<double> values;
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(step) || !(step > 0.0))
        return values;
    // From -3 to 12 with step 5, the multipliers run from 0 to 2 and give 0, 5 and 10. Each value
    // is multiplied out rather than summed, so rounding errors do not build up along the axis.
    const double first = std::ceil(low / step);
    const double last = std::floor(high / step);
    if (!(last - first < kMaxTicks))
        return values;
    for (double k = first; k <= last; k += 1.0)
        values.append(k * step);
    return values;
}

// Label values are multiples of a whole step, so rounding loses no fraction. From 1e15 upwards,
// and for NaN, the text has six significant digits instead, which keeps the integer conversion in
// range.
QString labelText(double value)
{
    if (std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(std::llround(value)));
    return QString::number(value, 'g', 6);
}

} // namespace

LoomworkGraphView::LoomworkGraphView(QWidget* parent) : MLPrimitiveGraphView(parent)
{
    // Moves without a button pressed drive the readout.
    setMouseTracking(true);
}

LoomworkGraphView::~LoomworkGraphView() = default;

// Null before a document is set and again once it has been destroyed, because the member is a
// QPointer; callers must test it.
LoomworkDocument* LoomworkGraphView::owningDocument() const
{
    return m_owningDocument.data();
}

void LoomworkGraphView::setOwningDocument(LoomworkDocument* document)
{
    m_owningDocument = document;
    setNeedsDisplay();
}

// Titles and tick intervals are not part of the cache key, so their setters must invalidate the
// image themselves. The axis ranges are in the key, and for them the base class's update() is
// enough.
void LoomworkGraphView::setXTitle(const QString& title)
{
    m_xTitle = title;
    setNeedsDisplay();
}

void LoomworkGraphView::setYTitle(const QString& title)
{
    m_yTitle = title;
    setNeedsDisplay();
}

void LoomworkGraphView::setReferenceTitle(const QString& title)
{
    m_referenceTitle = title;
    setNeedsDisplay();
}

void LoomworkGraphView::setMinorXInterval(double interval)
{
    m_minorXInterval = interval;
    setNeedsDisplay();
}

void LoomworkGraphView::setMinorYInterval(double interval)
{
    m_minorYInterval = interval;
    setNeedsDisplay();
}

// A 300 by 200 view leaves 243.5 by 131.5 units after the margins. The lower bound of 1 also keeps
// graphPointForViewPoint() from dividing by zero.
QRectF LoomworkGraphView::plotAreaForSize(const QSizeF& size)
{
    const double width = std::max(1.0, size.width() - kLeftMargin - kRightMargin);
    const double height = std::max(1.0, size.height() - kTopMargin - kBottomMargin);
    return QRectF(kLeftMargin, kTopMargin, width, height);
}

QRectF LoomworkGraphView::plotArea() const
{
    return plotAreaForSize(size());
}

// With ranges 0 to 20 and 0 to 25 in a 300 by 200 view, the point (10, 12.5) maps to (162.25,
// 93.75), the middle of the plot area. The y fraction is taken off the bottom edge because view
// coordinates grow downwards.
QPointF LoomworkGraphView::pointForXY(double x, double y) const
{
    const QRectF area = plotArea();
    const double fx = (x - minX()) / usableSpan(minX(), maxX());
    const double fy = (y - minY()) / usableSpan(minY(), maxY());
    return {area.left() + fx * area.width(), area.bottom() - fy * area.height()};
}

QRectF LoomworkGraphView::seriesClipArea() const
{
    // The axis lines are one unit wide, centred on the plot area's left and bottom edges.
    return plotArea().adjusted(0.5, 0.0, 0.0, -0.5);
}

void LoomworkGraphView::clipToSeriesArea(std::optional<GraphicsStateScope>& scope) const
{
    // The state must be saved before the clip is set, or the clip would outlive the scope.
    scope.emplace();
    rectClip(seriesClipArea());
}

bool LoomworkGraphView::isWithinRanges(double x, double y) const
{
    auto within = [](double value, double a, double b) {
        return value >= std::min(a, b) && value <= std::max(a, b);
    };
    return within(x, minX(), maxX()) && within(y, minY(), maxY());
}

// Points outside the plot area are extrapolated, not clamped: left of the y axis, x comes out
// below minX() when the range ascends.
QPointF LoomworkGraphView::graphPointForViewPoint(QPointF viewPoint) const
{
    const QRectF area = plotArea();
    const double fx = (viewPoint.x() - area.left()) / area.width();
    const double fy = (area.bottom() - viewPoint.y()) / area.height();
    return {minX() + fx * usableSpan(minX(), maxX()), minY() + fy * usableSpan(minY(), maxY())};
}

void LoomworkGraphView::plotMark(int style, double x, double y)
{
    const QPointF center = pointForXY(x, y);
    const QRectF box(center.x() - kMarkSize / 2.0, center.y() - kMarkSize / 2.0, kMarkSize, kMarkSize);
    switch (style) {
    case 1:
        BezierPath::bezierPathWithOvalInRect(box).fill();
        break;
    case 2:
        BezierPath::bezierPathWithRect(box).fill();
        break;
    default:
        break;
    }
}

void LoomworkGraphView::drawGraph()
{
    const QRectF area = plotArea();
    // The axes are stroked in the current colour, so it is set first; the titles carry their own.
    MLGraphics::setColorBlack();
    drawAxes(area);

    const TextAttributes titleAttributes{Font::labelFontOfSize(kTitleFontSize), Color::blackColor()};
    if (!m_xTitle.isEmpty()) {
        const QSizeF size = sizeWithAttributes(m_xTitle, titleAttributes);
        // Tick labels start 7 units below the axis, so the title at 22 units leaves them 15.
        drawAtPoint(m_xTitle, {area.center().x() - size.width() / 2.0, area.bottom() + 22.0},
                    titleAttributes);
    }
    if (!m_yTitle.isEmpty())
        drawAtPoint(m_yTitle, {4.0, 8.0}, titleAttributes);
    if (!m_referenceTitle.isEmpty()) {
        const TextAttributes captionAttributes{Font::labelFontOfSize(kLabelFontSize), Color::blackColor()};
        const QSizeF size = sizeWithAttributes(m_referenceTitle, captionAttributes);
        drawAtPoint(m_referenceTitle, {area.right() - size.width(), 10.0}, captionAttributes);
    }
}

void LoomworkGraphView::drawAxes(const QRectF& area)
{
    BezierPath axes;
    axes.moveToPoint(area.topLeft());
    axes.lineToPoint(area.bottomLeft());
    axes.lineToPoint(area.bottomRight());
    axes.stroke();

    const TextAttributes labelAttributes{Font::labelFontOfSize(kLabelFontSize), Color::blackColor()};
    // The scale is made positive for reversed ranges, since labelStep() gives no step for a
    // negative one.
    const double xUnits = area.width() / std::fabs(usableSpan(minX(), maxX()));
    const double yUnits = area.height() / std::fabs(usableSpan(minY(), maxY()));
    BezierPath ticks;

    // An interval of 0 or NaN fails this test and draws no minor ticks. The sign of the interval
    // is ignored.
    if (std::fabs(m_minorXInterval) * xUnits >= kMinTickSpacing) {
        for (double x : multiplesIn(minX(), maxX(), std::fabs(m_minorXInterval))) {
            const double vx = pointForXY(x, minY()).x();
            ticks.moveToPoint({vx, area.bottom()});
            ticks.lineToPoint({vx, area.bottom() + kMinorTickLength});
        }
    }
    // At 12.175 units per year a step of 1 is too tight and 5 gives about 61 units, so the range 0
    // to 20 is labelled 0, 5, 10, 15, 20. A step of 0 yields no values, hence no labels.
    for (double x : multiplesIn(minX(), maxX(), labelStep(xUnits, kMinXLabelSpacing))) {
        const double vx = pointForXY(x, minY()).x();
        ticks.moveToPoint({vx, area.bottom()});
        ticks.lineToPoint({vx, area.bottom() + kMajorTickLength});
        const QString text = labelText(x);
        const QSizeF size = sizeWithAttributes(text, labelAttributes);
        drawAtPoint(text, {vx - size.width() / 2.0, area.bottom() + kMajorTickLength + 1.0}, labelAttributes);
    }

    if (std::fabs(m_minorYInterval) * yUnits >= kMinTickSpacing) {
        for (double y : multiplesIn(minY(), maxY(), std::fabs(m_minorYInterval))) {
            const double vy = pointForXY(minX(), y).y();
            ticks.moveToPoint({area.left(), vy});
            ticks.lineToPoint({area.left() - kMinorTickLength, vy});
        }
    }
    for (double y : multiplesIn(minY(), maxY(), labelStep(yUnits, kMinYLabelSpacing))) {
        const double vy = pointForXY(minX(), y).y();
        ticks.moveToPoint({area.left(), vy});
        ticks.lineToPoint({area.left() - kMajorTickLength, vy});
        const QString text = labelText(y);
        const QSizeF size = sizeWithAttributes(text, labelAttributes);
        // Right-aligned, so numbers of different lengths end 8 units left of the axis, and centred
        // on their tick.
        drawAtPoint(text, {area.left() - kMajorTickLength - 2.0 - size.width(), vy - size.height() / 2.0},
                    labelAttributes);
    }
    // All ticks of both axes are collected in one path and stroked once.
    ticks.stroke();
}

bool LoomworkGraphView::drawInContext(DrawingContext& context)
{
    return DrawingPass::run(this, context, [this]() { drawGraph(); });
}

// No partial pass is running here, so m_passRect is null, needsToDrawRect() answers true and
// nothing is left out.
void LoomworkGraphView::renderInto(QPainter& painter, const QRectF& target)
{
    DrawingPass::renderInto(this, painter, target, [this]() { drawGraph(); });
}

void LoomworkGraphView::drawForOutput(QPainter& painter)
{
    renderInto(painter, QRectF(QPointF(0, 0), QSizeF(size())));
}

void LoomworkGraphView::setNeedsDisplay()
{
    m_cacheValid = false;
    hideReadout();
    // The whole image will be drawn again, which covers any part noted before.
    m_cacheDirty = QRectF();
    update();
}

// Several changes before a paint are merged into one bounding rectangle: parts at x 10 to 20 and
// 100 to 110 redraw everything from 10 to 110. An empty rectangle, or one outside the view,
// changes nothing and leaves a readout standing.
void LoomworkGraphView::setNeedsDisplayInRect(const QRectF& rect)
{
    const QRectF within = rect.intersected(QRectF(QPointF(0, 0), QSizeF(size())));
    if (within.isEmpty())
        return;
    hideReadout();
    // An image drawn again whole anyway needs nothing more.
    if (m_cacheValid)
        m_cacheDirty = m_cacheDirty.isEmpty() ? within : m_cacheDirty.united(within);
    update(within.toAlignedRect());
}

// The ranges are compared by value, so a NaN range never matches and the image is drawn at every
// paint.
LoomworkGraphView::CacheKey LoomworkGraphView::cacheKey() const
{
    return {size(), devicePixelRatioF(), minX(), maxX(), minY(), maxY()};
}

bool LoomworkGraphView::drawCache(const QRect& pixels)
{
    // Transparent: the view's background shows through as it does behind direct painting.
    if (pixels == m_cache.rect()) {
        m_cache.fill(Qt::transparent);
    } else {
        // Source mode replaces the old pixels; painting transparent over them in the default mode
        // would leave them as they were. The block ends this painter before the next one opens on
        // the same image.
        QPainter eraser(&m_cache);
        eraser.setCompositionMode(QPainter::CompositionMode_Source);
        eraser.fillRect(QRectF(QPointF(pixels.topLeft()) / m_cache.devicePixelRatio(),
                               QSizeF(pixels.size()) / m_cache.devicePixelRatio()),
                        Qt::transparent);
    }
    QPainter cachePainter(&m_cache);
    if (pixels != m_cache.rect()) {
        // The clip covers whole device pixels: inside it, everything is painted as by a whole pass.
        const qreal ratio = m_cache.devicePixelRatio();
        const QRectF clip(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
        cachePainter.setClipRect(clip);
        m_passRect = clip;
    }
    // Cleared however the pass ends, since a leftover rectangle would make later output skip
    // content.
    const auto passDone = qScopeGuard([this] { m_passRect = QRectF(); });
    PainterDrawingContext context(cachePainter);
    return drawInContext(context);
}

bool LoomworkGraphView::needsToDrawRect(const QRectF& rect) const
{
    if (m_passRect.isNull())
        return true;
    // Normalizing lets a rectangle with negative width or height compare correctly. Touching edges
    // and zero-width rectangles count as inside, which QRectF::intersects() would deny.
    const QRectF r = rect.normalized();
    return !(r.right() < m_passRect.left() || r.left() > m_passRect.right() ||
             r.bottom() < m_passRect.top() || r.top() > m_passRect.bottom());
}

void LoomworkGraphView::paintEvent(QPaintEvent*)
{
    const CacheKey key = cacheKey();
    if (!m_cacheValid || !(key == m_cacheKey)) {
        const QSize pixels = (QSizeF(key.size) * key.pixelRatio).toSize();
        if (m_cache.size() != pixels)
            m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Must precede drawCache(), which divides by this ratio; a newly made image starts at 1.
        m_cache.setDevicePixelRatio(key.pixelRatio);
        // A pass that threw is drawn again next time (and reported once by the pass).
        m_cacheValid = drawCache(m_cache.rect());
        m_cacheKey = key;
    } else if (!m_cacheDirty.isEmpty()) {
        const qreal ratio = m_cache.devicePixelRatio();
        const QRectF device(m_cacheDirty.topLeft() * ratio, m_cacheDirty.size() * ratio);
        // Rounded outwards to whole pixels: at ratio 1.5, units 10 to 21 become 15 to 31.5 and
        // pixels 15 to 32 are redrawn. If the pass fails, the image turns invalid and the next
        // paint draws it whole.
        m_cacheValid = drawCache(device.toAlignedRect().intersected(m_cache.rect()));
    }
    m_cacheDirty = QRectF();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_cache);
}

void LoomworkGraphView::changeEvent(QEvent* event)
{
    // The image holds the look it was drawn with, and none of these changes shows in the cache
    // key.
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::ApplicationPaletteChange:
        setNeedsDisplay();
        break;
    default:
        break;
    }
    MLPrimitiveGraphView::changeEvent(event);
}

void LoomworkGraphView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        MLPrimitiveGraphView::mousePressEvent(event);
        return;
    }
    event->accept();
    LoomworkDocument* document = owningDocument();
    if (!document)
        return;
    // The position is not checked against the plot area, so a click in the margins also reaches
    // the document, with a point that may lie outside the ranges.
    const QPointF graphPoint = graphPointForViewPoint(event->position());
    guarded(window(), tr("The examination could not be chosen."),
            [document, graphPoint]() { document->setCurrentRecordFromClick(graphPoint); });
}

QString LoomworkGraphView::readoutForPoint(QPointF, QPointF) const
{
    return {};
}

void LoomworkGraphView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves during a drag leave the readout as it is.
    if (event->buttons() == Qt::NoButton)
        updateReadout(event->position(), event->globalPosition().toPoint());
    MLPrimitiveGraphView::mouseMoveEvent(event);
}

void LoomworkGraphView::leaveEvent(QEvent* event)
{
    hideReadout();
    MLPrimitiveGraphView::leaveEvent(event);
}

void LoomworkGraphView::updateReadout(QPointF viewPoint, QPoint global)
{
    QString readout;
    if (plotArea().contains(viewPoint)) {
        const QPointF graphPoint = graphPointForViewPoint(viewPoint);
        // The readout is a convenience: a failure to make one shows none, and is not worth a message.
        try {
            readout = readoutForPoint(viewPoint, graphPoint);
        } catch (...) {
            readout.clear();
        }
    }
    if (readout.isEmpty()) {
        hideReadout();
        return;
    }
    // Shown again at every move, so the tip follows the pointer along a mark.
    m_readout = readout;
    QToolTip::showText(global, readout, this);
}

void LoomworkGraphView::hideReadout()
{
    // Qt shows one tooltip for the whole application, so without a readout of its own the view
    // must not close another widget's.
    if (m_readout.isEmpty())
        return;
    m_readout.clear();
    QToolTip::hideText();
}
