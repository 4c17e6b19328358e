/*
 * Passes colours to the current drawing context and converts them to and from QColor. Components
 * are stored as given and limited to 0 to 1 only on the way to QColor.
 */
#include "platform/widgets/Color.h"

#include "platform/widgets/DrawingContext.h"

#include <algorithm>

namespace {

float clampedComponent(double value)
{
    // NaN would make QColor warn and pick an arbitrary colour; treat it as 0.
    if (!(value >= 0.0))
        return 0.0f;
    // Too large values, infinity included, become 1: 1.7 gives 1.0, 0.25 stays.
    return static_cast<float>(std::min(value, 1.0));
}

} // namespace

void Color::set() const
{
    if (DrawingContext* context = DrawingContext::current())
        context->setColor(*this);
}

void Color::setFill() const
{
    if (DrawingContext* context = DrawingContext::current())
        context->setFillColor(*this);
}

void Color::setStroke() const
{
    if (DrawingContext* context = DrawingContext::current())
        context->setStrokeColor(*this);
}

QColor Color::toQColor() const
{
    return QColor::fromRgbF(clampedComponent(m_red), clampedComponent(m_green), clampedComponent(m_blue),
                            clampedComponent(m_alpha));
}

Color Color::fromQColor(const QColor& color)
{
    // Converted first, so that a colour given as HSV or CMYK is read as RGB too.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}
