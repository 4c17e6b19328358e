#pragma once

#include "platform/widgets/Color.h"
#include "platform/widgets/DiscWriter.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

class BezierPath;

// The current drawing context, what Cocoa's current graphics context is there: it exists only while a
// drawing pass runs (a DrawingContextScope makes one current) and holds the current fill and stroke
// colours, which start black. Paths, named colours, text drawing and frameRect() go through it, so the
// same drawing code can paint (PainterDrawingContext) or be recorded for tests (RecordingDrawingContext).
// Like Cocoa's graphics state, the colours and the clip can be saved and restored in nested pairs; a pass
// starts unclipped (beyond its device) and ends with every state it saved restored by its scopes.
// Single-threaded, like all drawing in the program.
class DrawingContext
{
public:
    DrawingContext() = default;
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;
    virtual ~DrawingContext();

    // The context of the running drawing pass, or nullptr outside one.
    static DrawingContext* current();

    const Color& fillColor() const { return m_fillColor; }
    const Color& strokeColor() const { return m_strokeColor; }
    void setFillColor(const Color& color) { m_fillColor = color; }
    void setStrokeColor(const Color& color) { m_strokeColor = color; }
    void setColor(const Color& color) { m_fillColor = m_strokeColor = color; }

    // Strokes in the stroke colour with the path's own line width, caps and joins.
    virtual void strokePath(const BezierPath& path) = 0;
    // Fills in the fill colour, non-zero winding.
    virtual void fillPath(const BezierPath& path) = 0;
    // Draws text whose first line box has its top-left corner at topLeft (see TextBlockLayout).
    virtual void drawText(const QString& text, QPointF topLeft, const QFont& font, const Color& color) = 0;
    // A frame one unit wide just inside rect, in the fill colour; an empty rect draws nothing.
    virtual void frameRect(const QRectF& rect) = 0;

    // Saves the colours and the clip; restoreGraphicsState() brings back the last state saved and does
    // nothing when none is saved. Overrides call the base.
    virtual void saveGraphicsState();
    virtual void restoreGraphicsState();
    // Narrows the clip to rect (the intersection with the clip in effect) until the state saved before
    // it is restored: nothing drawn afterwards paints outside it.
    virtual void clipToRect(const QRectF& rect) = 0;
    // How many saved states are waiting for their restore.
    qsizetype savedStateCount() const { return m_savedColors.size(); }

private:
    Color m_fillColor = Color::blackColor();
    Color m_strokeColor = Color::blackColor();
    QList<std::pair<Color, Color>> m_savedColors;
};

// Makes a context current for its lifetime and restores the one before (passes may nest, for example
// when a view renders another view into its own painter).
class DrawingContextScope
{
public:
    explicit DrawingContextScope(DrawingContext& context);
    ~DrawingContextScope();
    DrawingContextScope(const DrawingContextScope&) = delete;
    DrawingContextScope& operator=(const DrawingContextScope&) = delete;

private:
    DrawingContext* m_previous;
};

// Paints into a QPainter, which must stay active while the context is used. Every operation antialiases.
// The pen, brush and antialiasing hints an operation sets stay on the painter until the context ends,
// when they return to what they were before its first operation: a save() and restore() around each
// operation would cost more than drawing a bar of a graph. Code that paints on the painter directly
// during a pass sets the pen and brush it needs, as any QPainter user does, clips only through the
// context (which keeps track of the clip for the pixels it writes itself, see below), and takes the painter
// from painter(), which first paints the bars and marks the context keeps waiting.
//
// Pens and brushes are kept for the context's lifetime (one pass), keyed by colour and line style, so a
// pass that alternates a few colours does not build a pen per stroke. Nothing drawn is kept.
//
// On raster devices (the screen, images), where thousands of marks can land on a few hundred pixels, two
// things keep a pass linear and short without visibly changing what it shows: of a run of equal opaque
// ovals (marks) with nothing else drawn in between, those whose centres fall on a device pixel already
// painted by a few of them are left out; and open lines wider than a device pixel are stroked band by band
// of device pixels, each band clipped to itself with only the segments that reach it, because Qt strokes a
// path as one outline whose filling grows faster than the number of segments once it overlaps itself.
// A segment with flat ends that runs straight down, in an opaque colour and wider than a device
// pixel, is written straight into the pixels of an image (the screen's cached picture, a PNG), exactly as
// Qt's raster engine paints that rectangle but without its work per row and span: the bars of a graph.
// So is an oval filled on such an image (the marks), exactly as Qt fills it (see DiscWriter), where the
// painter's state lets the pixels be written directly; marks drawn one after another wait and are then
// written together, by several threads where there are enough of them (see flushWaiting). Vector devices
// (PDF, printers) get every oval and every path as they are.
//
// A raster painter that clips when the context is made (a view drawing part of its picture again) is
// handed only the ovals and line pieces that can reach the pixels the clip lets through; what it paints
// there is the same as without the clip.
class PainterDrawingContext : public DrawingContext
{
public:
    explicit PainterDrawingContext(QPainter& painter);
    ~PainterDrawingContext() override;

    // The painter, with everything drawn so far painted on it.
    QPainter& painter() const
    {
        const_cast<PainterDrawingContext*>(this)->flushWaiting();
        return m_painter;
    }

    // Off by default. On, raster devices too get every oval and every path whole, as vector devices do:
    // the picture to compare the shortcuts against.
    static bool drawsEverything();
    static void setDrawsEverything(bool everything);

    void strokePath(const BezierPath& path) override;
    void fillPath(const BezierPath& path) override;
    void drawText(const QString& text, QPointF topLeft, const QFont& font, const Color& color) override;
    void frameRect(const QRectF& rect) override;
    // The painter's own save() and restore(); a restore without its save leaves the painter alone.
    void saveGraphicsState() override;
    void restoreGraphicsState() override;
    void clipToRect(const QRectF& rect) override;

private:
    struct PenKey
    {
        Color color;
        double width = 1.0;
        int cap = 0;
        int join = 0;
        double miterLimit = 10.0;
        friend bool operator==(const PenKey&, const PenKey&) = default;
    };
    struct CachedPen
    {
        PenKey key;
        QPen pen;
    };
    struct CachedBrush
    {
        Color color;
        QBrush brush;
    };

    // Remembers the painter's pen, brush and hints before the first change, and turns antialiasing on.
    void prepare(bool textAntialiasing = false);
    const QPen& pen(const PenKey& key);
    const QBrush& brush(const Color& color);
    bool isRaster() const;
    // True when ovals equal to the last ones have already been painted often enough with their centre on
    // this device pixel; otherwise this one is counted as painted. Every other operation ends the run.
    bool ovalAlreadyPainted(const QRectF& oval);
    void endOvalRun() { m_ovalPixels.clear(); }
    // Whether points, widened by margin in the painter's units and a pixel for antialiasing, lie wholly
    // outside the clip the painter had when the context was made (false when it had none).
    bool outsideClip(const QRectF& bounds, double margin) const;
    // A flat-capped segment that runs straight down the device, of an opaque colour, is the
    // rectangle it covers: painted straight into the image (see flushBars), as Qt would paint it but
    // without its work per row. False, and nothing painted, where that does not apply.
    bool fillLineRect(QPointF from, QPointF to, double width, const PenKey& key);
    // Fills an oval in the fill colour straight into the image (see DiscWriter); false, and nothing painted,
    // where that does not apply.
    bool writeOval(const QRectF& oval);
    // The painter's image while it can be written directly (m_pixelClip then says where, unless
    // m_pixelClipUsable is false: its clip is not a rectangle of whole device pixels); nullptr otherwise.
    QImage* pixelTarget();
    // Paints the bars waiting in m_bars.
    void flushBars();
    // Writes the marks waiting in m_marks, on several cores where that pays.
    void flushMarks();
    // Bars and marks wait while nothing else is drawn: each carries the clip, transform and colour it was
    // drawn with, so clipping and saving or restoring the state leave them waiting. Everything else that
    // paints (Qt painting, a nested pass, the painter taken by painter(), the end of the pass) writes them
    // first, bars before marks; a bar writes the marks waiting, a mark the bars waiting, so only one kind
    // waits at a time and they land in the order they were drawn.
    void flushWaiting()
    {
        flushBars();
        flushMarks();
    }

    QPainter& m_painter;
    bool m_prepared = false;
    QPen m_savedPen;
    QBrush m_savedBrush;
    QPainter::RenderHints m_savedHints;
    QList<CachedPen> m_pens;
    QList<CachedBrush> m_brushes;
    // The current run of equal ovals: their colour, their device size, and per device pixel of a centre
    // the copies painted there.
    Color m_ovalColor;
    QSizeF m_ovalSize;
    QHash<quint64, int> m_ovalPixels;
    DiscWriter m_discs;
    // In device pixels; only a raster painter's clip counts (m_clips).
    QRectF m_clipPixels;
    bool m_clips = false;
    // The painter's current clip in device pixels, worked out again after the clip may have changed.
    QRect m_pixelClip;
    bool m_pixelClipWorkedOut = false;
    bool m_pixelClipUsable = false;
    // A stack of bars that share their columns, kept until something else is drawn: each in 16.16 fixed
    // point device rows and its premultiplied colour, all between m_barLeft and m_barRight within m_barClip.
    struct PendingBar
    {
        qint64 top;
        qint64 bottom;
        QRgb color;
    };
    QList<PendingBar> m_bars;
    QImage* m_barImage = nullptr;
    qint64 m_barLeft = 0;
    qint64 m_barRight = 0;
    QRect m_barClip;
    // The marks written into m_markImage's pixels, waiting, in their order.
    QList<DiscWriter::Mark> m_marks;
    QImage* m_markImage = nullptr;
};

// A painter context made current for the guard's lifetime: what a paint event or an export sets up.
class PainterContextGuard
{
public:
    explicit PainterContextGuard(QPainter& painter) : m_context(painter), m_scope(m_context) {}
    PainterDrawingContext& context() { return m_context; }

private:
    PainterDrawingContext m_context;
    DrawingContextScope m_scope;
};

// NSFrameRect: frames rect in the current context's colour; does nothing outside a drawing pass.
void frameRect(const QRectF& rect);

// NSRectClip: narrows the current context's clip to rect; does nothing outside a drawing pass. Used
// inside a GraphicsStateScope, which undoes it.
void rectClip(const QRectF& rect);

// Saves the current context's graphics state for the scope's lifetime (saveGraphicsState at the start,
// restoreGraphicsState at the end, also when the drawing throws); does nothing outside a drawing pass.
class GraphicsStateScope
{
public:
    GraphicsStateScope();
    ~GraphicsStateScope();
    GraphicsStateScope(const GraphicsStateScope&) = delete;
    GraphicsStateScope& operator=(const GraphicsStateScope&) = delete;

private:
    DrawingContext* m_context;
};
