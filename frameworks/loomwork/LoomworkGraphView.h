#pragma once

#include "frameworks/mintleaf/MLPrimitiveGraphView.h"
#include "platform/widgets/DrawingContext.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <optional>

class LoomworkDocument;
class QPainter;

// The toolkit's graph view: a graph frame (axes with ticks at the minor intervals and whole-number
// labels, the x and y titles, the reference caption) over the axis ranges of MLPrimitiveGraphView, the
// mapping between graph points (x in years, y in score points, y up) and view points (Qt's, origin
// top-left), and marks. Subclasses draw their series in drawGraph() after calling the base. Every
// drawing pass goes through the current drawing context, so the same drawGraph() paints on screen, into
// a printer or a PDF, or is recorded by a test. A click is turned into a graph point and handed to the
// owning document, which the view refers to without owning. While the pointer moves over the plot area,
// the graph point under it (the same mapping as a click's) is offered to readoutForPoint(), and what that
// returns is shown as a tooltip: a readout of what lies there. Hovering never draws the content again.
//
// On screen the view draws its content once into an image at the device pixel ratio and repaints from
// it. The image is drawn again, by the same drawGraph() reading the document afresh, when setNeedsDisplay()
// says the content changed (the document's data or current examination), and when the size, the pixel
// ratio, the axis ranges, the titles or the palette and style change; setNeedsDisplayInRect() draws only
// the part of it that changed (one examination's scores). Printing and export never use it:
// they run drawGraph() into their own painter.
class LoomworkGraphView : public MLPrimitiveGraphView
{
    Q_OBJECT

public:
    // Plot area margins in view units, measured from the view's edges. Axis lines fall on half units so
    // one-unit lines stay sharp on screen.
    static constexpr double kLeftMargin = 40.5;
    static constexpr double kRightMargin = 16.0;
    static constexpr double kTopMargin = 28.0;
    static constexpr double kBottomMargin = 40.5;
    // Diameter of mark style 1 (a filled circle) and style 2 (a filled square).
    static constexpr double kMarkSize = 5.0;

    explicit LoomworkGraphView(QWidget* parent = nullptr);
    ~LoomworkGraphView() override;

    LoomworkDocument* owningDocument() const;
    // Connected once by the window that holds the view, before its first drawing pass.
    void setOwningDocument(LoomworkDocument* document);

    QString xTitle() const { return m_xTitle; }
    void setXTitle(const QString& title);
    QString yTitle() const { return m_yTitle; }
    void setYTitle(const QString& title);
    QString referenceTitle() const { return m_referenceTitle; }
    void setReferenceTitle(const QString& title);
    double minorXInterval() const { return m_minorXInterval; }
    void setMinorXInterval(double interval);
    double minorYInterval() const { return m_minorYInterval; }
    void setMinorYInterval(double interval);

    // The content changed: the cached image is drawn again before the next paint, and a readout shown
    // goes away (it may name what is no longer there).
    void setNeedsDisplay();
    // Only the content within rect (view units) changed: before the next paint the image is drawn again
    // there alone, clipped to the device pixels rect touches, by the same drawGraph() (which may leave out
    // what cannot reach them, see PainterDrawingContext and needsToDrawRect). A readout shown goes away.
    void setNeedsDisplayInRect(const QRectF& rect);

    // The text of the readout shown for the pointer's place, empty while none is shown.
    QString currentReadout() const { return m_readout; }

    // Draws the frame. Overrides call the base first, then draw their series; called only inside a
    // drawing pass (paintEvent, renderInto, drawInContext).
    virtual void drawGraph();
    // Whether the running pass draws anything within rect (view units; an edge counts): false only while
    // the cached image is drawn again in part and rect lies wholly outside that part. A graph may leave
    // out what it would draw only there, as Cocoa's views do.
    bool needsToDrawRect(const QRectF& rect) const;

    // The plot area of a view of this size: the rectangle that the axis ranges map to. Never narrower or
    // lower than one unit, however small the view.
    static QRectF plotAreaForSize(const QSizeF& size);
    QRectF plotArea() const;
    // Graph point → view point. An empty range (minX == maxX, minY == maxY) or a non-finite one maps as
    // if it were one unit wide, so nothing divides by zero.
    QPointF pointForXY(double x, double y) const;
    // View point → graph point, the inverse of pointForXY (used for clicks).
    QPointF graphPointForViewPoint(QPointF viewPoint) const;
    // A mark at a graph point in the current fill colour: style 1 a filled circle, style 2 a filled square,
    // both kMarkSize across; other styles draw nothing.
    void plotMark(int style, double x, double y);

    // Where a series is clipped to where it leaves the axis ranges: the plot area less the halves of the
    // axis lines that lie inside it, so that nothing drawn there covers an axis.
    QRectF seriesClipArea() const;
    // Saves the graphics state in scope and clips what is drawn until scope ends to seriesClipArea().
    void clipToSeriesArea(std::optional<GraphicsStateScope>& scope) const;
    // Whether a graph point lies within the axis ranges (in either order), edges included.
    bool isWithinRanges(double x, double y) const;

    // One drawing pass into the given context (a test records the view's drawing this way). False when
    // the drawing threw; the failure is reported as for a paint event.
    bool drawInContext(DrawingContext& context);
    // Draws the whole graph into an active painter: the view's own rectangle, scaled uniformly to fit
    // target and placed at its top-left, clipped to it. For export and printing.
    void renderInto(QPainter& painter, const QRectF& target);
    // The same at the view's own size with its top-left at the painter's origin (a DrawFunction body).
    void drawForOutput(QPainter& painter);

protected:
    // The readout for the pointer at viewPoint, inside the plot area; graphPoint is that point in graph
    // coordinates, mapped as a click there is. Empty (the default) for nothing to show.
    virtual QString readoutForPoint(QPointF viewPoint, QPointF graphPoint) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the cached image was drawn for, apart from the content.
    struct CacheKey
    {
        QSize size;
        qreal pixelRatio = 0.0;
        double minX = 0.0;
        double maxX = 0.0;
        double minY = 0.0;
        double maxY = 0.0;
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
    };

    void drawAxes(const QRectF& area);
    CacheKey cacheKey() const;
    // Shows the readout for the pointer at viewPoint (global: the same place on screen), or hides it.
    void updateReadout(QPointF viewPoint, QPoint global);
    void hideReadout();

    // Draws the content into the cached image: all of it, or only the device pixels of pixels.
    bool drawCache(const QRect& pixels);

    QImage m_cache;
    CacheKey m_cacheKey;
    bool m_cacheValid = false;
    QString m_readout;
    // The part of a valid image to draw again, in view units.
    QRectF m_cacheDirty;
    // The part the running pass draws, in view units; null while it draws everything.
    QRectF m_passRect;

    QPointer<LoomworkDocument> m_owningDocument;
    QString m_xTitle;
    QString m_yTitle;
    QString m_referenceTitle;
    double m_minorXInterval = 1.0;
    double m_minorYInterval = 1.0;
};
