#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <array>

class QImage;
class QPainter;

// How the drawing context strokes long open lines on raster devices: in bands of device pixels, each
// clipped to itself with only the segments that reach it, and on images with many segments, those bands
// shared out over several cores.
namespace LineBands {

// The points of open lines; each holds at least two.
using Lines = QList<const QList<QPointF>*>;
// Triangles filled in the line's colour after it (those closing its bevelled joins).
using Triangle = std::array<QPointF, 3>;
using Triangles = QList<Triangle>;

// Adds points[from..to] (all of them by default) to path as one subpath; a lone point as a line of no
// length, so that its caps are painted.
void addPolyline(QPainterPath& path, const QList<QPointF>& points, bool closed, qsizetype from = 0,
                 qsizetype to = -1);

// Adds triangle to path as a closed subpath.
void addTriangle(QPainterPath& path, const Triangle& triangle);

// Strokes open lines of the given width with the painter's pen, whose joins are miters (limited to
// miterLimit; sharper ones were split off) when miterJoins; clip is the painter's clip in device pixels,
// or null. For lines wider than a device pixel.
void strokeInBands(QPainter& painter, const Lines& lines, const QTransform& toDevice, double width,
                   bool miterJoins, double miterLimit, const QRectF* clip);

// The same pixels as strokeInBands gives for wide lines (wide), or as one path of the lines gives for
// hairlines, followed by triangles filled with the pen's colour as one path, painted into the painter's
// image by several threads at once, each into its own columns of the image's pixels. pixelClip is where the
// painter's clip lets pixels through (whole device pixels), the painter's state (pen, transform, hints) is
// what each thread paints with; the painter's image must be one no copy shares. Nothing else may touch the
// image until it returns. False, with nothing painted, where it does not pay (few segments, a narrow image,
// no free core) and for a hairline thinner than a device pixel but not of width 0, whose pixels would change.
bool strokeOnCores(QPainter& painter, QImage& image, const QRect& pixelClip, const Lines& lines,
                   const Triangles& triangles, double width, bool miterJoins, double miterLimit, bool wide);

// For tests: the number of column pieces a stroke that pays is split into, whatever the cores (0, the
// default: one per core it may use), and how many strokes have been split so far.
void setPiecesPerStroke(int pieces);
int strokesSplit();

} // namespace LineBands
