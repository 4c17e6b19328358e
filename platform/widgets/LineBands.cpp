#include "platform/widgets/LineBands.h"

#include "platform/core/ColumnPieces.h"

#include <QImage>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Width of the bands of device pixels in which raster devices stroke wide open lines.
constexpr int kBandPixels = 32;
constexpr double kStrokeBandPixels = kBandPixels;

// The band that holds device column x.
qint64 bandOf(double x)
{
    return static_cast<qint64>(std::floor(x / kStrokeBandPixels));
}

// Lines shorter than this are not worth looking at; a piece holds at least kMinBandsPerPiece bands.
constexpr qsizetype kMinSegments = 256;
constexpr int kMinBandsPerPiece = 2;
// The work a thread is worth starting for, in device pixels of a hairline (about a millisecond of it),
// and what a pixel of a wide line costs against one of a hairline (its outline, filled band by band).
constexpr double kMinWorkPerThread = 60000.0;
constexpr double kWideLineCost = 12.0;
constexpr int kPiecesPerThread = 2;
// Device pixels a thread's image reaches past its columns on either side.
constexpr int kMarginPixels = 4;

int g_piecesPerStroke = 0;
std::atomic<int> g_strokesSplit{0};

struct Segment
{
    qsizetype line;
    qsizetype index;
};

// How far from its points a segment's stroke can reach, in device pixels with a pixel for antialiasing: a
// miter's tip reaches miterLimit half widths. The same for every segment, so that which segments a band
// gets depends on where they lie across, not on their joins (a view drawing part of its picture again
// relies on that, as on Qt stroking the same runs the same way).
double reachPixels(const QTransform& toDevice, double width, bool miterJoins, double miterLimit)
{
    const double scale = std::max(std::fabs(toDevice.m11()), std::fabs(toDevice.m22()));
    return width * (miterJoins ? std::max(miterLimit / 2.0, 0.75) : 0.75) * scale + 1.5;
}

// The runs of consecutive segments of one line among segments (in the order of the lines and their
// points), each widened by one segment on either side for the joins at its ends.
QPainterPath runsOf(const LineBands::Lines& lines, const QList<Segment>& segments)
{
    QPainterPath path;
    for (qsizetype k = 0; k < segments.size();) {
        qsizetype end = k + 1;
        while (end < segments.size() && segments.at(end).line == segments.at(k).line &&
               segments.at(end).index == segments.at(end - 1).index + 1)
            ++end;
        const QList<QPointF>& points = *lines.at(segments.at(k).line);
        const qsizetype from = std::max<qsizetype>(segments.at(k).index - 1, 0);
        const qsizetype to = std::min(segments.at(end - 1).index + 2, points.size() - 1);
        LineBands::addPolyline(path, points, false, from, to);
        k = end;
    }
    return path;
}

// Paints band, the segments of the band `pixels` (device pixels), clipped to that band. toUser undoes the
// painter's device transform.
void paintBand(QPainter& painter, const QPainterPath& band, const QTransform& toUser, const QRectF& pixels)
{
    painter.save();
    painter.setClipRect(toUser.mapRect(pixels), Qt::IntersectClip);
    painter.drawPath(band);
    painter.restore();
}

// As high as any device: a band's clip does not follow the lines in it.
constexpr double kBandTop = -1.0e6;
constexpr double kBandBottom = 1.0e6;

QRectF bandPixels(qint64 band)
{
    return QRectF(double(band) * kStrokeBandPixels, kBandTop, kStrokeBandPixels, kBandBottom - kBandTop);
}

// What a piece of a stroke split over threads paints with, copied from the painter before any thread
// starts; every thread makes its own pen, path, image and painter from it.
struct StrokeSetup
{
    const LineBands::Lines* lines;
    const LineBands::Triangles* triangles;
    QTransform toDevice;
    QColor color;
    double penWidth;
    bool cosmetic;
    Qt::PenCapStyle cap;
    Qt::PenJoinStyle join;
    double penMiterLimit;
    QPainter::RenderHints hints;
    bool clipped;
    QRect pixelClip;
    double reach;
    bool wide;
    uchar* bits;
    qsizetype bytesPerLine;
    int height;
    int imageWidth;
    QImage::Format format;
};

// Paints the columns [left, right) of the image: wide lines band by band as strokeInBands does, hairlines
// as one path of the segments that reach these columns.
void paintPiece(const StrokeSetup& setup, int left, int right)
{
    const QRect columns(left, 0, right - left, setup.height);
    const QRect visible = setup.clipped ? setup.pixelClip.intersected(columns) : columns;
    if (visible.isEmpty())
        return;
    const LineBands::Lines& lines = *setup.lines;
    const QTransform toDevice = setup.toDevice;
    const int firstBand = left / kBandPixels;
    const int lastBand = (right - 1) / kBandPixels;
    QList<QList<Segment>> bands(setup.wide ? lastBand - firstBand + 1 : 1);
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QList<QPointF>& points = *lines.at(l);
        QPointF from = toDevice.map(points.at(0));
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            const QPointF to = toDevice.map(points.at(i + 1));
            const double low = std::min(from.x(), to.x()) - setup.reach;
            const double high = std::max(from.x(), to.x()) + setup.reach;
            from = to;
            if (setup.wide) {
                // The bands strokeInBands enters the segment in, as it works them out.
                const auto first = std::max<qint64>(firstBand, bandOf(low));
                const auto last = std::min<qint64>(lastBand, bandOf(high));
                for (qint64 band = first; band <= last; ++band)
                    bands[band - firstBand].append({l, i});
            } else if (high >= left && low < right) {
                bands[0].append({l, i});
            }
        }
    }

    // The image reaches a little past the columns, which the clip keeps: Qt's hairline stroker cuts a line
    // at the image's edge, which would move where its antialiasing starts.
    const int start = std::max(0, left - kMarginPixels);
    const int end = std::min(setup.imageWidth, right + kMarginPixels);
    QImage image(setup.bits + qsizetype(start) * 4, end - start, setup.height, setup.bytesPerLine,
                 setup.format);
    QPainter painter(&image);
    painter.setRenderHints(setup.hints);
    painter.setClipRect(visible.translated(-start, 0));
    // Shifted by whole device pixels, so that every point lands on the same place of the pixel grid.
    const QTransform shifted = toDevice * QTransform::fromTranslate(-start, 0);
    painter.setTransform(shifted);
    QPen pen(setup.color);
    pen.setWidthF(setup.penWidth);
    pen.setCosmetic(setup.cosmetic);
    pen.setCapStyle(setup.cap);
    pen.setJoinStyle(setup.join);
    pen.setMiterLimit(setup.penMiterLimit);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (!setup.wide) {
        if (!bands[0].isEmpty())
            painter.drawPath(runsOf(lines, bands[0]));
    } else {
        const QTransform toUser = shifted.inverted();
        for (int band = firstBand; band <= lastBand; ++band) {
            const QList<Segment>& segments = bands[band - firstBand];
            const QRectF pixels = bandPixels(band);
            if (segments.isEmpty() || !pixels.intersects(QRectF(visible)))
                continue;
            paintBand(painter, runsOf(lines, segments), toUser, pixels.translated(-start, 0));
        }
    }
    // The triangles whose pixels can lie in these columns: one that lies wholly beside them adds nothing
    // to the coverage of theirs.
    QPainterPath fill;
    fill.setFillRule(Qt::WindingFill);
    for (const LineBands::Triangle& triangle : *setup.triangles) {
        const double a = toDevice.map(triangle[0]).x();
        const double b = toDevice.map(triangle[1]).x();
        const double c = toDevice.map(triangle[2]).x();
        if (std::max({a, b, c}) + 2.0 >= left && std::min({a, b, c}) - 2.0 < right)
            LineBands::addTriangle(fill, triangle);
    }
    if (!fill.isEmpty())
        painter.fillPath(fill, QBrush(setup.color));
}

} // namespace

void LineBands::addPolyline(QPainterPath& path, const QList<QPointF>& points, bool closed, qsizetype from,
                            qsizetype to)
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

void LineBands::addTriangle(QPainterPath& path, const Triangle& triangle)
{
    path.moveTo(triangle[0]);
    path.lineTo(triangle[1]);
    path.lineTo(triangle[2]);
    path.closeSubpath();
}

void LineBands::strokeInBands(QPainter& painter, const Lines& lines, const QTransform& toDevice, double width,
                              bool miterJoins, double miterLimit, const QRectF* clip)
{
    // Qt strokes a path as one outline, and filling that costs more than linear time once many of its
    // edges cross the same rows of pixels (a dense line, a zigzag). Narrow vertical bands of device pixels
    // keep it linear: each band is painted, clipped to itself, with the runs of segments that can reach
    // it (and the segment on either side of a run, for the joins at its ends). Every pixel is then
    // painted once, with the outline of all the segments that reach it, as by one path: the picture is
    // that of the whole path, and a band depends only on the segments near it.
    const double reach = reachPixels(toDevice, width, miterJoins, miterLimit);
    // Only bands that can hold a pixel of the device painted on: a segment reaching far past it (a score
    // far outside the axis's range) must not cost a band for every 32 pixels of its length.
    qint64 firstBand = std::numeric_limits<qint64>::min() + 1;
    qint64 lastBand = std::numeric_limits<qint64>::max();
    if (const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr) {
        const double pixels = double(target->width()) * std::max(1.0, target->devicePixelRatio());
        firstBand = -1;
        lastBand = static_cast<qint64>(std::ceil(pixels / kStrokeBandPixels)) + 1;
    }
    QMap<qint64, QList<Segment>> bands;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QList<QPointF>& points = *lines.at(l);
        QPointF from = toDevice.map(points.first());
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            const QPointF to = toDevice.map(points.at(i + 1));
            const double left = std::min(from.x(), to.x()) - reach;
            const double right = std::max(from.x(), to.x()) + reach;
            if (!(std::fabs(left) < 1e12) || !(std::fabs(right) < 1e12)) {
                // Far off any device: one band takes it whole, as Qt would clip it.
                bands[std::numeric_limits<qint64>::min()].append({l, i});
            } else {
                const auto first = std::max(firstBand, bandOf(left));
                const auto last = std::min(lastBand, bandOf(right));
                for (qint64 band = first; band <= last; ++band)
                    bands[band].append({l, i});
            }
            from = to;
        }
    }
    const QTransform toUser = toDevice.inverted();
    for (auto it = bands.cbegin(); it != bands.cend(); ++it) {
        if (it.key() == std::numeric_limits<qint64>::min()) {
            painter.drawPath(runsOf(lines, it.value()));
            continue;
        }
        const QRectF pixels = bandPixels(it.key());
        if (clip && !pixels.intersects(*clip))
            continue;
        paintBand(painter, runsOf(lines, it.value()), toUser, pixels);
    }
}

bool LineBands::strokeOnCores(QPainter& painter, QImage& image, const QRect& pixelClip, const Lines& lines,
                              const Triangles& triangles, double width, bool miterJoins, double miterLimit,
                              bool wide)
{
    const QTransform toDevice = painter.deviceTransform();
    // Settles the transform's cached type here: the threads only copy it.
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible() || image.depth() != 32 ||
        pixelClip.isEmpty() || !image.isDetached())
        return false;
    // A hairline thinner than a device pixel, but not of width 0 (a picture at less than its size, a screen
    // scaled below 1), comes out of Qt's hairline stroker with other pixels when it is cut into columns:
    // it stays whole.
    const QPen& pen = painter.pen();
    const double penScale =
        pen.isCosmetic() ? 1.0 : std::min(std::fabs(toDevice.m11()), std::fabs(toDevice.m22()));
    if (!wide && pen.widthF() != 0.0 && !(pen.widthF() * penScale >= 1.0))
        return false;
    if (g_piecesPerStroke == 1)
        return false;
    qsizetype segments = 0;
    for (const QList<QPointF>* points : lines)
        segments += points->size() - 1;
    const int bandCount = (image.width() + kBandPixels - 1) / kBandPixels;
    if (g_piecesPerStroke == 0 && (segments < kMinSegments || bandCount < 2 * kMinBandsPerPiece))
        return false;

    // The work in each band: a segment costs about its length in device pixels, shared among the bands
    // it reaches.
    const double reach = reachPixels(toDevice, width, miterJoins, miterLimit);
    std::vector<double> weights(std::size_t(bandCount), 0.0);
    double total = 0.0;
    for (const QList<QPointF>* line : lines) {
        const QList<QPointF>& points = *line;
        QPointF from = toDevice.map(points.at(0));
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            const QPointF to = toDevice.map(points.at(i + 1));
            const double low = std::min(from.x(), to.x()) - reach;
            const double high = std::max(from.x(), to.x()) + reach;
            const double cost = 4.0 + std::max(std::fabs(to.x() - from.x()), std::fabs(to.y() - from.y()));
            from = to;
            // strokeInBands paints these unclipped, before its bands.
            if (!(std::fabs(low) < 1e12) || !(std::fabs(high) < 1e12) || !std::isfinite(cost))
                return false;
            if (high < 0.0 || low >= double(image.width()))
                continue;
            const int first = int(bandOf(std::max(low, 0.0)));
            const int last = int(bandOf(std::min(high, double(image.width() - 1))));
            for (int band = first; band <= last; ++band)
                weights[std::size_t(band)] += cost / double(last - first + 1);
            total += cost;
        }
    }

    const ColumnPieces pieces({.width = image.width(),
                               .bandPixels = kBandPixels,
                               .weights = &weights,
                               .total = total,
                               .effort = total * (wide ? kWideLineCost : 1.0),
                               .forcedPieces = g_piecesPerStroke,
                               .minBandsPerPiece = kMinBandsPerPiece,
                               .minWorkPerThread = kMinWorkPerThread,
                               .piecesPerThread = kPiecesPerThread});
    if (!pieces.splits())
        return false;

    const StrokeSetup setup{&lines,
                            &triangles,
                            toDevice,
                            pen.color(),
                            pen.widthF(),
                            pen.isCosmetic(),
                            pen.capStyle(),
                            pen.joinStyle(),
                            pen.miterLimit(),
                            painter.renderHints(),
                            painter.hasClipping(),
                            pixelClip,
                            reach,
                            wide,
                            image.bits(),
                            image.bytesPerLine(),
                            image.height(),
                            image.width(),
                            image.format()};
    pieces.run([&setup](int left, int right) { paintPiece(setup, left, right); });
    g_strokesSplit.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void LineBands::setPiecesPerStroke(int pieces)
{
    g_piecesPerStroke = std::max(0, pieces);
}

int LineBands::strokesSplit()
{
    return g_strokesSplit.load(std::memory_order_relaxed);
}
