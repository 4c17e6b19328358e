#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// A path in view coordinates with Cocoa's stroking defaults (what NSBezierPath is there): line width 1.0,
// flat (butt) caps, miter joins with a miter limit of 10, non-zero winding fill. It keeps its elements as
// they were added (an oval stays an oval) so a recorded drawing can be compared with what was meant.
// stroke() and fill() paint in the current drawing context's colours; outside a drawing pass they do nothing.
//
// Line widths: 0 strokes the thinnest line the device can show (as Cocoa does); a negative or non-finite
// width strokes nothing. A point with a non-finite coordinate is ignored, and lineToPoint() without a
// current point starts a new subpath there instead of failing.
class BezierPath
{
public:
    enum class LineCap
    {
        Butt,
        Round,
        Square
    };
    enum class LineJoin
    {
        Miter,
        Round,
        Bevel
    };

    struct Element
    {
        enum class Type
        {
            MoveTo,
            LineTo,
            Close,
            Oval,
            Rect
        };
        Type type = Type::MoveTo;
        QPointF point; // MoveTo, LineTo
        QRectF rect;   // Oval, Rect
        friend bool operator==(const Element&, const Element&) = default;
    };

    BezierPath() = default;
    static BezierPath bezierPathWithOvalInRect(const QRectF& rect);
    static BezierPath bezierPathWithRect(const QRectF& rect);

    void moveToPoint(QPointF point);
    void lineToPoint(QPointF point);
    void closePath();
    void appendBezierPathWithOvalInRect(const QRectF& rect);
    void appendBezierPathWithRect(const QRectF& rect);

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    LineCap lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(LineCap cap) { m_lineCap = cap; }
    LineJoin lineJoinStyle() const { return m_lineJoin; }
    void setLineJoinStyle(LineJoin join) { m_lineJoin = join; }
    // Cocoa's definition: the longest miter, as a multiple of the line width, before a join is bevelled.
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit) { m_miterLimit = limit; }

    bool isEmpty() const { return m_elements.isEmpty(); }
    const QList<Element>& elements() const { return m_elements; }
    // The points of the MoveTo and LineTo elements, in order.
    QList<QPointF> points() const;
    bool hasCurrentPoint() const { return m_hasCurrentPoint; }
    QPointF currentPoint() const { return m_currentPoint; }

    // The geometry as a Qt path (non-zero winding).
    QPainterPath toPainterPath() const;

    void stroke() const;
    void fill() const;

    friend bool operator==(const BezierPath&, const BezierPath&) = default;

private:
    QList<Element> m_elements;
    QPointF m_currentPoint;
    QPointF m_subpathStart;
    bool m_hasCurrentPoint = false;
    double m_lineWidth = 1.0;
    LineCap m_lineCap = LineCap::Butt;
    LineJoin m_lineJoin = LineJoin::Miter;
    double m_miterLimit = 10.0;
};
