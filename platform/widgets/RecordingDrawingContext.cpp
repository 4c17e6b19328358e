/*
 * Turns drawing calls into a list of operations instead of pixels, to be filtered, compared as
 * text or replayed onto another drawing context. Each accepted call appends one entry to
 * m_operations, and a painting entry carries the colour it was made with. Saving and restoring
 * also go through the base class, which keeps the graphics state that later calls take their
 * colours from. The reading methods walk the list in call order and leave it unchanged.
 */
#include "platform/widgets/RecordingDrawingContext.h"

#include <QStringList>

namespace {

QString number(double value)
{
    // Ten significant digits hide floating-point noise: 0.1 + 0.2 gives 0.3. Values from 1e+10 up
    // switch to exponent form.
    return QString::number(value, 'g', 10);
}

QString pointText(QPointF point)
{
    return QStringLiteral("(%1,%2)").arg(number(point.x()), number(point.y()));
}

QString rectText(const QRectF& rect)
{
    return QStringLiteral("[%1,%2 %3x%4]")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QString colorText(const Color& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(number(color.redComponent()), number(color.greenComponent()), number(color.blueComponent()),
             number(color.alphaComponent()));
}

// Elements are joined by single spaces in path order, so a move, a line and a close read "M(0,0)
// L(10,5.5) Z". An empty path gives an empty string.
QString pathText(const BezierPath& path)
{
    QStringList parts;
    for (const BezierPath::Element& element : path.elements()) {
        switch (element.type) {
        case BezierPath::Element::Type::MoveTo:
            parts << QStringLiteral("M") + pointText(element.point);
            break;
        case BezierPath::Element::Type::LineTo:
            parts << QStringLiteral("L") + pointText(element.point);
            break;
        case BezierPath::Element::Type::Close:
            parts << QStringLiteral("Z");
            break;
        case BezierPath::Element::Type::Oval:
            parts << QStringLiteral("oval") + rectText(element.rect);
            break;
        case BezierPath::Element::Type::Rect:
            parts << QStringLiteral("rect") + rectText(element.rect);
            break;
        }
    }
    return parts.join(u' ');
}

} // namespace

QString DrawingOperation::description() const
{
    switch (kind) {
    case Kind::Stroke:
        return QStringLiteral("stroke w=%1 %2 %3").arg(number(lineWidth()), colorText(color), pathText(path));
    case Kind::Fill:
        return QStringLiteral("fill %1 %2").arg(colorText(color), pathText(path));
    case Kind::Text:
        // The four-argument arg() substitutes in one pass, so a drawn text that itself contains
        // "%2" stays as it is. The size is -1 for a font whose size was set in points.
        return QStringLiteral("text \"%1\" at %2 size=%3 %4")
            .arg(text, pointText(point), QString::number(font.pixelSize()), colorText(color));
    case Kind::FrameRect:
        return QStringLiteral("frame %1 %2").arg(rectText(rect), colorText(color));
    case Kind::SaveGraphicsState:
        return QStringLiteral("save");
    case Kind::RestoreGraphicsState:
        return QStringLiteral("restore");
    case Kind::ClipRect:
        return QStringLiteral("clip %1").arg(rectText(rect));
    }
    return {};
}

char* toString(const DrawingOperation& operation)
{
    // The UTF-8 buffer is a temporary that ends with this statement, hence the copy. The caller
    // owns it and frees it with delete[].
    return qstrdup(operation.description().toUtf8().constData());
}

// Each kind of operation fills only its own fields; the others keep their defaults.
DrawingOperation& RecordingDrawingContext::record(DrawingOperation::Kind kind, const Color& color)
{
    m_operations.append(DrawingOperation{});
    DrawingOperation& operation = m_operations.last();
    operation.kind = kind;
    operation.color = color;
    return operation;
}

void RecordingDrawingContext::strokePath(const BezierPath& path)
{
    DrawingOperation& operation = record(DrawingOperation::Kind::Stroke, strokeColor());
    operation.path = path;
}

void RecordingDrawingContext::fillPath(const BezierPath& path)
{
    DrawingOperation& operation = record(DrawingOperation::Kind::Fill, fillColor());
    operation.path = path;
}

void RecordingDrawingContext::drawText(const QString& text, QPointF topLeft, const QFont& font,
                                       const Color& color)
{
    DrawingOperation& operation = record(DrawingOperation::Kind::Text, color);
    operation.text = text;
    operation.point = topLeft;
    operation.font = font;
}

void RecordingDrawingContext::frameRect(const QRectF& rect)
{
    // Frames take the fill colour, not the stroke colour; replay() sets the same one before it
    // draws the frame.
    DrawingOperation& operation = record(DrawingOperation::Kind::FrameRect, fillColor());
    operation.rect = rect;
}

void RecordingDrawingContext::saveGraphicsState()
{
    DrawingContext::saveGraphicsState();
    record(DrawingOperation::Kind::SaveGraphicsState, Color());
}

void RecordingDrawingContext::restoreGraphicsState()
{
    // A restore with no saved state is neither passed on nor recorded, so replay() does not hand
    // the target an unmatched one from here.
    if (savedStateCount() == 0)
        return;
    DrawingContext::restoreGraphicsState();
    record(DrawingOperation::Kind::RestoreGraphicsState, Color());
}

void RecordingDrawingContext::clipToRect(const QRectF& rect)
{
    DrawingOperation& operation = record(DrawingOperation::Kind::ClipRect, Color());
    operation.rect = rect;
}

// Leaves out state changes: save, clip, stroke, restore gives just the stroke. The strokes and
// fills keep their colours, but the clip they were drawn under is lost. A kind not listed in the
// switch counts as painting.
QList<DrawingOperation> RecordingDrawingContext::paintingOperations() const
{
    QList<DrawingOperation> result;
    for (const DrawingOperation& operation : m_operations) {
        switch (operation.kind) {
        case DrawingOperation::Kind::SaveGraphicsState:
        case DrawingOperation::Kind::RestoreGraphicsState:
        case DrawingOperation::Kind::ClipRect:
            break;
        default:
            result.append(operation);
        }
    }
    return result;
}

QList<DrawingOperation> RecordingDrawingContext::operations(DrawingOperation::Kind kind) const
{
    QList<DrawingOperation> result;
    for (const DrawingOperation& operation : m_operations) {
        if (operation.kind == kind)
            result.append(operation);
    }
    return result;
}

// Colours are set on the target right before the operation that needs them, so the target keeps
// the last ones set unless a restore brings back others. The target must not be this context,
// because recording would append to the list while the loop walks it.
void RecordingDrawingContext::replay(DrawingContext& target) const
{
    for (const DrawingOperation& operation : m_operations) {
        switch (operation.kind) {
        case DrawingOperation::Kind::Stroke:
            target.setStrokeColor(operation.color);
            target.strokePath(operation.path);
            break;
        case DrawingOperation::Kind::Fill:
            target.setFillColor(operation.color);
            target.fillPath(operation.path);
            break;
        case DrawingOperation::Kind::Text:
            target.drawText(operation.text, operation.point, operation.font, operation.color);
            break;
        case DrawingOperation::Kind::FrameRect:
            target.setFillColor(operation.color);
            target.frameRect(operation.rect);
            break;
        case DrawingOperation::Kind::SaveGraphicsState:
            target.saveGraphicsState();
            break;
        case DrawingOperation::Kind::RestoreGraphicsState:
            target.restoreGraphicsState();
            break;
        case DrawingOperation::Kind::ClipRect:
            target.clipToRect(operation.rect);
            break;
        }
    }
}

// One operation per line with no newline at the end; an empty recording gives an empty string. A
// drawn text with a line break in it spans several lines.
QString RecordingDrawingContext::description() const
{
    QStringList lines;
    for (const DrawingOperation& operation : m_operations)
        lines << operation.description();
    return lines.join(u'\n');
}
