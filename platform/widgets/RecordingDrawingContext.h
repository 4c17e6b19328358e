#pragma once

#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"

#include <QList>

// One drawing operation as a drawing pass asked for it, with the colour in effect at that moment.
struct DrawingOperation
{
    enum class Kind
    {
        Stroke,
        Fill,
        Text,
        FrameRect,
        SaveGraphicsState,
        RestoreGraphicsState,
        ClipRect
    };

    Kind kind = Kind::Stroke;
    // Stroke: the stroke colour; Fill and FrameRect: the fill colour; Text: the text's colour.
    Color color;
    BezierPath path; // Stroke, Fill (a copy, line width and styles included)
    QString text;    // Text
    QPointF point;   // Text: top-left of the first line's box
    QFont font;      // Text
    QRectF rect;     // FrameRect, ClipRect

    double lineWidth() const { return path.lineWidth(); }
    QList<QPointF> points() const { return path.points(); }
    int fontPixelSize() const { return font.pixelSize(); }
    // A readable one-line form for test failure messages, e.g. "stroke w=1 rgba(0.5,0.5,0.5,1) M(1,2)
    // L(3,4)".
    QString description() const;

    friend bool operator==(const DrawingOperation&, const DrawingOperation&) = default;
};

// For QCOMPARE on a DrawingOperation (found by argument-dependent lookup).
char* toString(const DrawingOperation& operation);

// Records every operation instead of painting, for tests that check what a view draws without comparing
// pixels. replay() sends the same calls, with the same colours, to another context.
class RecordingDrawingContext : public DrawingContext
{
public:
    void strokePath(const BezierPath& path) override;
    void fillPath(const BezierPath& path) override;
    void drawText(const QString& text, QPointF topLeft, const QFont& font, const Color& color) override;
    void frameRect(const QRectF& rect) override;
    // Recorded as operations of their own, in the order asked for; a restore without its save is not.
    void saveGraphicsState() override;
    void restoreGraphicsState() override;
    void clipToRect(const QRectF& rect) override;

    const QList<DrawingOperation>& operations() const { return m_operations; }
    QList<DrawingOperation> operations(DrawingOperation::Kind kind) const;
    // The operations that paint (strokes, fills, texts and frames), without the graphics state's.
    QList<DrawingOperation> paintingOperations() const;
    void clear() { m_operations.clear(); }
    void replay(DrawingContext& target) const;
    // All operations' descriptions, one per line.
    QString description() const;

private:
    DrawingOperation& record(DrawingOperation::Kind kind, const Color& color);

    QList<DrawingOperation> m_operations;
};
