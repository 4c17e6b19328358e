#include "platform/widgets/Backdrop.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace {

// A sibling painted before the widget (lower in the stacking order) that reaches into its place.
bool coveredFromBelow(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    if (!parent)
        return false;
    for (const QObject* object : parent->children()) {
        if (object == &widget)
            return false;
        const auto* sibling = qobject_cast<const QWidget*>(object);
        if (sibling && !sibling->isWindow() && sibling->isVisible() &&
            sibling->geometry().intersects(widget.geometry()))
            return true;
    }
    return false;
}

} // namespace

std::optional<QColor> uniformBackdrop(const QWidget& widget)
{
    QWidget* window = widget.window();
    if (window == &widget || widget.width() <= 0 || widget.height() <= 0)
        return std::nullopt;
    // The parents from the window down, each checked for what else paints below the path to the widget.
    QList<QWidget*> parents;
    for (const QWidget* child = &widget; child != window; child = child->parentWidget()) {
        if (coveredFromBelow(*child))
            return std::nullopt;
        parents.prepend(child->parentWidget());
    }
    const QRect place(widget.mapTo(window, QPoint()), widget.size());
    // At the widget's device pixel ratio, as the window paints it.
    const qreal ratio = widget.devicePixelRatioF();
    QImage image((QSizeF(place.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    for (QWidget* parent : parents) {
        // The window's background as the window paints it; below it only what each parent paints itself.
        const QRect source(parent->mapFrom(window, place.topLeft()), place.size());
        parent->render(&image, QPoint(), QRegion(source),
                       parent == window ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    const QRgb first = image.pixel(0, 0);
    if (qAlpha(first) != 255)
        return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != first)
                return std::nullopt;
        }
    }
    return QColor::fromRgb(first);
}
