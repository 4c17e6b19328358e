#include "platform/widgets/DiscWriter.h"

#include "platform/core/ColumnPieces.h"
#include "platform/widgets/PixelBlend.h"

#include <QPainterPath>
#include <QRgba64>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The rasterizer's unit: 1/256 of a pixel (24.8 fixed point).
constexpr long kOnePixel = 256;
// Ovals whose box is wider or higher than this many pixels are left to Qt: few, and mostly blending.
constexpr long kMaxCells = 256;
// How far from the device's origin, in pixels, an oval may lie (well inside the range Qt rasterizes
// without clipping the outline first).
constexpr double kMaxCoordinate = 1 << 20;

struct Cubic
{
    QPointF p1;
    QPointF p2;
    QPointF p3;
    QPointF p4;
};

// Halves a curve at its middle with the same steps as Qt, so that the halves are the same numbers.
std::pair<Cubic, Cubic> split(const Cubic& b)
{
    const auto mid = [](QPointF a, QPointF c) { return (a + c) * .5; };
    const QPointF p12 = mid(b.p1, b.p2);
    const QPointF p23 = mid(b.p2, b.p3);
    const QPointF p34 = mid(b.p3, b.p4);
    const QPointF p123 = mid(p12, p23);
    const QPointF p234 = mid(p23, p34);
    const QPointF p1234 = mid(p123, p234);
    return {{b.p1, p12, p123, p1234}, {p1234, p234, p34, b.p4}};
}

// Whether two results of the subdivision's tests are so close that a moved copy of the curve, whose
// numbers differ in their last bits, could decide the other way.
bool tooClose(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// Qt's flattening of a curve for filling: the first half is split off until both control points lie
// within threshold of the chord (measured as Qt measures it, in Manhattan lengths), at most nine times
// deep, and each piece's end point is added. False where a test was too close to call.
bool flatten(const Cubic& curve, double threshold, QList<QPointF>* points)
{
    Cubic stack[10];
    int levels[10];
    stack[0] = curve;
    levels[0] = 9;
    int top = 0;
    bool clear = true;
    while (top >= 0) {
        const Cubic& b = stack[top];
        const double y4y1 = b.p4.y() - b.p1.y();
        const double x4x1 = b.p4.x() - b.p1.x();
        double l = std::fabs(x4x1) + std::fabs(y4y1);
        double d;
        if (tooClose(l, 1.0))
            clear = false;
        if (l > 1.) {
            d = std::fabs(x4x1 * (b.p1.y() - b.p2.y()) - y4y1 * (b.p1.x() - b.p2.x())) +
                std::fabs(x4x1 * (b.p1.y() - b.p3.y()) - y4y1 * (b.p1.x() - b.p3.x()));
        } else {
            d = std::fabs(b.p1.x() - b.p2.x()) + std::fabs(b.p1.y() - b.p2.y()) +
                std::fabs(b.p1.x() - b.p3.x()) + std::fabs(b.p1.y() - b.p3.y());
            l = 1.;
        }
        if (levels[top] > 0 && tooClose(d, threshold * l))
            clear = false;
        if (d < threshold * l || levels[top] == 0) {
            points->append(b.p4);
            --top;
        } else {
            auto [first, second] = split(b);
            stack[top] = second;
            stack[top + 1] = first;
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
    return clear;
}

// Division rounding down, with a remainder that is never negative.
inline void divMod(long dividend, long divisor, long& quotient, long& remainder)
{
    quotient = dividend / divisor;
    remainder = dividend % divisor;
    if (remainder < 0) {
        --quotient;
        remainder += divisor;
    }
}

// The cover and area of the pixel cells an outline crosses, measured as Qt's antialiasing rasterizer
// measures them: each edge is cut where it crosses a row and then a column of cells, the crossings found
// by the same integer divisions (rounding down, carrying the remainders along the edge), and each piece
// adds its height (cover) and twice its height times its mean distance from the cell's left side (area)
// to the cell it lies in. The cells are those of the outline's box with a column and a row more, where
// the pieces on its right and bottom edges land (Qt paints nothing of them).
class Cells
{
public:
    Cells(int* cells, long left, long top, long width, long height)
        : m_origin(cells - 2 * (top * (width + 1) + left)), m_top(top), m_bottom(top + height),
          m_stride(width + 1), m_first(cells), m_last(cells + 2 * (width + 1) * (height + 1))
    {
    }

    void moveTo(long x, long y)
    {
        m_x = x;
        m_y = y;
        setCell(x >> 8, y >> 8);
    }

    Q_ALWAYS_INLINE void lineTo(long toX, long toY)
    {
        const long ey1 = m_y >> 8;
        const long ey2 = toY >> 8;
        if ((ey1 >= m_bottom && ey2 >= m_bottom) || (ey1 < m_top && ey2 < m_top)) {
            m_x = toX;
            m_y = toY;
            return;
        }
        const long fy1 = m_y & (kOnePixel - 1);
        const long fy2 = toY & (kOnePixel - 1);
        if (ey1 == ey2)
            scanline(ey1, m_x, fy1, toX, fy2);
        else if (toX == m_x)
            vertical(ey1, ey2, fy1, fy2);
        else
            across(ey1, ey2, fy1, toX, fy2, toY);
        m_x = toX;
        m_y = toY;
    }

private:
    Q_ALWAYS_INLINE void setCell(long ex, long ey)
    {
        m_cell = m_origin + 2 * (ey * m_stride + ex);
        Q_ASSERT(m_cell >= m_first && m_cell < m_last);
    }

    Q_ALWAYS_INLINE void add(long area, long cover)
    {
        m_cell[0] += static_cast<int>(cover);
        m_cell[1] += static_cast<int>(area);
    }

    // A piece of an edge within one row, from (x1, y1) to (x2, y2), the heights within the row; most lie
    // in one cell.
    Q_ALWAYS_INLINE void scanline(long ey, long x1, long y1, long x2, long y2)
    {
        if (y1 == y2) {
            setCell(x2 >> 8, ey);
            return;
        }
        if ((x1 >> 8) == (x2 >> 8)) {
            add(((x1 & (kOnePixel - 1)) + (x2 & (kOnePixel - 1))) * (y2 - y1), y2 - y1);
            return;
        }
        cells(ey, x1, y1, x2, y2);
    }

    // A piece of an edge within one row that crosses cells.
    void cells(long ey, long x1, long y1, long x2, long y2)
    {
        long ex1 = x1 >> 8;
        const long ex2 = x2 >> 8;
        const long fx1 = x1 & (kOnePixel - 1);
        const long fx2 = x2 & (kOnePixel - 1);
        long dx = x2 - x1;
        const long dy = y2 - y1;
        long p;
        long first;
        long incr;
        if (dx > 0) {
            p = (kOnePixel - fx1) * dy;
            first = kOnePixel;
            incr = 1;
        } else {
            p = fx1 * dy;
            first = 0;
            incr = -1;
            dx = -dx;
        }
        long delta;
        long mod;
        divMod(p, dx, delta, mod);
        add((fx1 + first) * delta, delta);
        y1 += delta;
        ex1 += incr;
        setCell(ex1, ey);
        if (ex1 != ex2) {
            long lift;
            long rem;
            divMod(kOnePixel * dy, dx, lift, rem);
            do {
                delta = lift;
                mod += rem;
                if (mod >= dx) {
                    mod -= dx;
                    ++delta;
                }
                add(kOnePixel * delta, delta);
                y1 += delta;
                ex1 += incr;
                setCell(ex1, ey);
            } while (ex1 != ex2);
        }
        add((kOnePixel - first + fx2) * (y2 - y1), y2 - y1);
    }

    // An edge straight up or down over several rows: the same column all the way.
    void vertical(long ey1, long ey2, long fy1, long fy2)
    {
        const long ex = m_x >> 8;
        const long twoFx = (m_x & (kOnePixel - 1)) << 1;
        const long first = ey2 > ey1 ? kOnePixel : 0;
        const long incr = ey2 > ey1 ? 1 : -1;
        long delta = first - fy1;
        add(twoFx * delta, delta);
        delta = first + first - kOnePixel;
        for (long ey = ey1 + incr; ey != ey2; ey += incr) {
            setCell(ex, ey);
            add(twoFx * delta, delta);
        }
        setCell(ex, ey2);
        delta = fy2 - kOnePixel + first;
        add(twoFx * delta, delta);
    }

    // An edge over several rows, not straight up or down: where it crosses each row's edge.
    void across(long ey1, long ey2, long fy1, long toX, long fy2, long toY)
    {
        const long dx = toX - m_x;
        long dy = toY - m_y;
        long p;
        long first;
        long incr;
        if (dy > 0) {
            p = (kOnePixel - fy1) * dx;
            first = kOnePixel;
            incr = 1;
        } else {
            p = fy1 * dx;
            first = 0;
            incr = -1;
            dy = -dy;
        }
        long delta;
        long mod;
        divMod(p, dy, delta, mod);
        long x = m_x + delta;
        scanline(ey1, m_x, fy1, x, first);
        ey1 += incr;
        setCell(x >> 8, ey1);
        if (ey1 != ey2) {
            long lift;
            long rem;
            divMod(kOnePixel * dx, dy, lift, rem);
            do {
                delta = lift;
                mod += rem;
                if (mod >= dy) {
                    mod -= dy;
                    ++delta;
                }
                const long x2 = x + delta;
                scanline(ey1, x, kOnePixel - first, x2, first);
                x = x2;
                ey1 += incr;
                setCell(x >> 8, ey1);
            } while (ey1 != ey2);
        }
        scanline(ey1, x, kOnePixel - first, toX, fy2);
    }

    // Where cell (0, 0) would lie: cell (x, y) is at m_origin + 2 * (y * m_stride + x).
    int* m_origin;
    long m_top;
    long m_bottom;
    long m_stride;
    [[maybe_unused]] int* m_first;
    [[maybe_unused]] int* m_last;
    int* m_cell = nullptr;
    long m_x = 0;
    long m_y = 0;
};

// Marks split over threads: columns are shared out in bands of this many, a piece holding at least
// kMinBandsPerPiece of them.
constexpr int kColumnsPerBand = 16;
constexpr int kMinBandsPerPiece = 2;
// The work of a mark, in cells of its box: working out its outline's corners and edges costs about as
// much as this many cells.
constexpr double kMarkCost = 40.0;
// The work a thread is worth starting for, in cells (about a millisecond of them).
constexpr double kMinWorkPerThread = 60000.0;
constexpr int kPiecesPerThread = 2;

int g_piecesPerFill = 0;
std::atomic<int> g_fillsSplit{0};

// The coverage, 0 to 255, that Qt's rasterizer gives a cell from its area (even-odd, as Qt fills ovals).
inline uint coverageOf(long area)
{
    long coverage = area >> 9;
    if (coverage < 0)
        coverage = -coverage;
    coverage &= 511;
    if (coverage > 256)
        coverage = 512 - coverage;
    else if (coverage == 256)
        coverage = 255;
    return static_cast<uint>(coverage);
}

} // namespace

const DiscWriter::Outline& DiscWriter::outline(const QSizeF& size, const QTransform& toDevice)
{
    const double scaleX = toDevice.m11();
    const double scaleY = toDevice.m22();
    // Compared exactly (QSizeF's == is fuzzy): the outline is that of this size to the last bit.
    for (const Outline& known : std::as_const(m_outlines)) {
        if (known.size.width() == size.width() && known.size.height() == size.height() &&
            known.scaleX == scaleX && known.scaleY == scaleY)
            return known;
    }
    // A pass draws a handful of sizes; a long run of new ones only replaces the oldest.
    if (m_outlines.size() >= 8)
        m_outlines.removeFirst();
    Outline made;
    made.size = size;
    made.scaleX = scaleX;
    made.scaleY = scaleY;
    // Qt flattens curves in user units, finely enough for the larger of the device's two scales.
    const double scale =
        toDevice.type() <= QTransform::TxTranslate ? 1.0 : std::max(std::fabs(scaleX), std::fabs(scaleY));
    const double threshold = 0.25 / scale;
    QPainterPath path;
    path.addEllipse(QRectF(QPointF(0, 0), size));
    made.usable = path.elementCount() == 13 && path.elementAt(0).isMoveTo();
    if (made.usable) {
        made.points.append(path.elementAt(0));
        for (int i = 1; i + 2 < path.elementCount() && made.usable; i += 3) {
            const Cubic curve{made.points.last(), path.elementAt(i), path.elementAt(i + 1),
                              path.elementAt(i + 2)};
            made.usable = flatten(curve, threshold, &made.points);
        }
    }
    m_outlines.append(made);
    return m_outlines.last();
}

const DiscWriter::Outline* DiscWriter::applies(const QImage& image, const QTransform& toDevice,
                                               const QRectF& oval, const QColor& color)
{
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() == 0.0 || toDevice.m22() == 0.0 ||
        (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) ||
        !(oval.width() > 0.0) || !(oval.height() > 0.0) || !color.isValid())
        return nullptr;
    // Far enough inside the range where Qt cuts the corners to 1/64 pixel in an int without clipping.
    const QRectF device = toDevice.mapRect(oval);
    if (!(std::fabs(device.left()) < kMaxCoordinate) || !(std::fabs(device.right()) < kMaxCoordinate) ||
        !(std::fabs(device.top()) < kMaxCoordinate) || !(std::fabs(device.bottom()) < kMaxCoordinate))
        return nullptr;
    const Outline& shape = outline(oval.size(), toDevice);
    return shape.usable ? &shape : nullptr;
}

bool DiscWriter::writes(const QImage& image, const QTransform& toDevice, const QRectF& oval,
                        const QColor& color)
{
    if (!applies(image, toDevice, oval, color))
        return false;
    // The outline lies within the oval's box; cut to 1/64 pixel and widened to whole cells, its box is at
    // most two cells wider and higher.
    const QRectF device = toDevice.mapRect(oval);
    return device.width() + 3.0 <= double(kMaxCells) && device.height() + 3.0 <= double(kMaxCells);
}

bool DiscWriter::fill(QImage& image, const QRect& clip, const QTransform& toDevice, const QRectF& oval,
                      const QColor& color)
{
    const Outline* found = applies(image, toDevice, oval, color);
    if (!found)
        return false;
    const Outline& shape = *found;

    // The corners moved onto the oval and mapped as Qt maps them, then cut to 1/64 pixel as Qt cuts them,
    // and the cells of their box as Qt bounds it.
    const double m11 = toDevice.m11();
    const double m22 = toDevice.m22();
    const double dx = toDevice.dx();
    const double dy = toDevice.dy();
    const qsizetype count = shape.points.size();
    m_fixed.resize(static_cast<size_t>(2 * count));
    int* fixed = m_fixed.data();
    const QPointF* points = shape.points.constData();
    for (qsizetype i = 0; i < count; ++i) {
        fixed[2 * i] = qRound((m11 * (oval.x() + points[i].x()) + dx) * 64);
        fixed[2 * i + 1] = qRound((m22 * (oval.y() + points[i].y()) + dy) * 64);
    }
    int minX = fixed[0];
    int maxX = fixed[0];
    int minY = fixed[1];
    int maxY = fixed[1];
    for (qsizetype i = 1; i < count; ++i) {
        minX = std::min(minX, fixed[2 * i]);
        maxX = std::max(maxX, fixed[2 * i]);
        minY = std::min(minY, fixed[2 * i + 1]);
        maxY = std::max(maxY, fixed[2 * i + 1]);
    }
    const long left = minX >> 6;
    const long top = minY >> 6;
    const long width = ((maxX + 63) >> 6) - left;
    const long height = ((maxY + 63) >> 6) - top;
    if (width > kMaxCells || height > kMaxCells)
        return false;
    const QRect visible =
        QRect(int(left), int(top), int(width), int(height)).intersected(clip).intersected(image.rect());
    if (visible.isEmpty() || color.alpha() == 0)
        return true;

    const size_t cellCount = static_cast<size_t>(2 * (width + 1) * (height + 1));
    if (m_cells.size() < cellCount)
        m_cells.resize(cellCount);
    std::fill_n(m_cells.data(), cellCount, 0);
    Cells cells(m_cells.data(), left, top, width, height);
    cells.moveTo(long(fixed[0]) * 4, long(fixed[1]) * 4);
    for (qsizetype i = 1; i < count; ++i)
        cells.lineTo(long(fixed[2 * i]) * 4, long(fixed[2 * i + 1]) * 4);
    cells.lineTo(long(fixed[0]) * 4, long(fixed[1]) * 4);

    // Qt premultiplies a brush's colour in 16 bits per channel and then rounds it to 8.
    const QRgb premultiplied = color.rgba64().premultiplied().toArgb32();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const long firstColumn = visible.left() - left;
    const long lastColumn = visible.right() - left;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const int* row = m_cells.data() + 2 * (y - top) * (width + 1);
        // Indexed from the row's start: the cells may begin left of the image.
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
        long cover = 0;
        for (long column = 0; column < firstColumn; ++column)
            cover += row[2 * column];
        for (long column = firstColumn; column <= lastColumn; ++column) {
            cover += row[2 * column];
            const uint coverage = coverageOf(cover * 2 * kOnePixel - row[2 * column + 1]);
            if (coverage > 0)
                blendOver(line[left + column], premultiplied, coverage);
        }
    }
    return true;
}

bool DiscWriter::fillOnCores(QImage& image, const QList<Mark>& marks)
{
    if (g_piecesPerFill == 1 || marks.isEmpty() || image.isNull() || image.depth() != 32 ||
        !image.isDetached())
        return false;
    const int bandCount = (image.width() + kColumnsPerBand - 1) / kColumnsPerBand;
    if (bandCount < 2 || (g_piecesPerFill == 0 && bandCount < 2 * kMinBandsPerPiece))
        return false;

    // The columns each mark can write (its box, a pixel wider on either side for the cut to 1/64 pixel,
    // within its clip), and the work in each band: a mark costs its cells, shared among the bands it
    // reaches. Working out the transforms' types here leaves the threads only reading them.
    const qsizetype count = marks.size();
    std::vector<std::pair<int, int>> spans(std::size_t(count), std::pair(0, -1));
    std::vector<double> weights(std::size_t(bandCount), 0.0);
    double total = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const Mark& mark = marks.at(i);
        const QRectF device = mark.toDevice.mapRect(mark.oval);
        // writes() keeps these well inside the range of an int.
        const int first = std::max({int(std::floor(device.left())) - 1, mark.clip.left(), 0});
        const int last = std::min({int(std::ceil(device.right())) + 1, mark.clip.right(), image.width() - 1});
        if (first > last || mark.clip.isEmpty())
            continue;
        spans[std::size_t(i)] = {first, last};
        const double cost = kMarkCost + (device.width() + 2.0) * (device.height() + 2.0);
        const int firstBand = first / kColumnsPerBand;
        const int lastBand = last / kColumnsPerBand;
        for (int band = firstBand; band <= lastBand; ++band)
            weights[std::size_t(band)] += cost / double(lastBand - firstBand + 1);
        total += cost;
    }

    const ColumnPieces pieces({.width = image.width(),
                               .bandPixels = kColumnsPerBand,
                               .weights = &weights,
                               .total = total,
                               .effort = total,
                               .forcedPieces = g_piecesPerFill,
                               .minBandsPerPiece = kMinBandsPerPiece,
                               .minWorkPerThread = kMinWorkPerThread,
                               .piecesPerThread = kPiecesPerThread});
    if (!pieces.splits())
        return false;

    // Every thread writes through its own image over the same pixels and its own writer (whose outlines and
    // cells are its own), each mark clipped to the piece's columns: a pixel gets the coverage the whole
    // mark gives it, from the marks in their order.
    uchar* const bits = image.bits();
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const QImage::Format format = image.format();
    auto paintPiece = [&](int left, int right) {
        DiscWriter writer;
        QImage pixels(bits, imageWidth, imageHeight, bytesPerLine, format);
        const QRect columns(left, 0, right - left, imageHeight);
        for (qsizetype i = 0; i < count; ++i) {
            const auto [first, last] = spans[std::size_t(i)];
            if (last < left || first >= right)
                continue;
            const Mark& mark = marks.at(i);
            writer.fill(pixels, mark.clip.intersected(columns), mark.toDevice, mark.oval, mark.color);
        }
    };
    pieces.run(paintPiece);
    g_fillsSplit.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void DiscWriter::setPiecesPerFill(int pieces)
{
    g_piecesPerFill = std::max(0, pieces);
}

int DiscWriter::fillsSplit()
{
    return g_fillsSplit.load(std::memory_order_relaxed);
}
