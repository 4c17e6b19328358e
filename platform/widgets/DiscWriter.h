#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <vector>

// Fills ovals (the marks of a graph, thousands of them) straight into the pixels of an image, exactly as
// Qt's raster engine fills an antialiased QPainter::drawEllipse() with a solid brush and no pen, but
// without its work per path, per span and per call:
// - the outline is the polygon Qt fills: the oval's four curves as QPainterPath::addEllipse() builds them,
//   flattened by the subdivision Qt uses at the device's scale. It is worked out once per size and scale
//   and moved to each oval, whose corner points are then cut to 1/64 pixel as Qt cuts them;
// - each pixel's coverage is measured from that polygon as Qt's antialiasing rasterizer measures it: the
//   area inside it, in 1/256 pixel steps with the same integer divisions where an edge crosses a row or a
//   column, as 0 to 255;
// - the colour is blended over the pixel with that coverage by Qt's integer formulas for source over.
// The pixels are those Qt paints (tst_DiscWriter compares them on many places, sizes and scales).
//
// Only images in Format_ARGB32_Premultiplied or Format_RGB32 (the graphs' cached pictures, the PNG export)
// with a transform that only scales and moves; the caller checks the painter's other state (opacity,
// composition mode, a clip that is a rectangle of whole device pixels) and paints anything else with Qt.
class DiscWriter
{
public:
    // Fills oval, in the user coordinates that toDevice maps onto image, in color, within clip (device
    // pixels). False, with nothing written, where this does not apply: the caller then paints it with Qt.
    bool fill(QImage& image, const QRect& clip, const QTransform& toDevice, const QRectF& oval,
              const QColor& color);
    // True when fill() would write this oval rather than leave it to Qt (a few ovals of almost the largest
    // size it writes get false here all the same): such an oval can wait to be written with others.
    bool writes(const QImage& image, const QTransform& toDevice, const QRectF& oval, const QColor& color);

    // An oval waiting to be written, with what fill() takes for it as it was when it was drawn.
    struct Mark
    {
        QRectF oval;
        QColor color;
        QRect clip;
        QTransform toDevice;
    };
    // Writes marks (each one that writes() accepted for image), in their order, into image by several
    // threads at once, each into its own columns of the pixels and with the marks that reach them; the same
    // pixels as fill() gives them one after another. The image must be one no copy shares, and nothing else
    // may touch it until this returns. False, with nothing written, where it does not pay (few or small
    // marks, a narrow image, no free core).
    static bool fillOnCores(QImage& image, const QList<Mark>& marks);

    // For tests: the number of column pieces marks that pay are split into, whatever the cores and the
    // work (0, the default: as the work and the cores give; 1: never split), and how many runs of marks
    // have been split so far.
    static void setPiecesPerFill(int pieces);
    static int fillsSplit();

private:
    // The polygon Qt fills for an oval of one size at one scale, from the oval's top left corner in user
    // units; unusable where a step of Qt's subdivision is too close to call for a moved copy to take it.
    struct Outline
    {
        QSizeF size;
        double scaleX = 0.0;
        double scaleY = 0.0;
        QList<QPointF> points;
        bool usable = false;
    };
    const Outline& outline(const QSizeF& size, const QTransform& toDevice);
    // The checks fill() makes before it works out the oval's corners: the oval's outline, or nullptr where
    // it does not apply.
    const Outline* applies(const QImage& image, const QTransform& toDevice, const QRectF& oval,
                           const QColor& color);

    QList<Outline> m_outlines;
    // Per pixel cell of the oval's box, the rasterizer's cover and area; kept between ovals.
    std::vector<int> m_cells;
    // The outline's corners on the device, in 1/64 pixel.
    std::vector<int> m_fixed;
};
