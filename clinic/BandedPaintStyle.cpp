#include "clinic/BandedPaintStyle.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

BandedPaintStyle::BandedPaintStyle() = default;

BandedPaintStyle::~BandedPaintStyle() = default;

void BandedPaintStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    const QRect area = option ? option->rect : QRect();
    const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The band's height in the painter's units, at most kBandSize of the device's pixel rows.
    const int band = std::max(1, static_cast<int>(std::floor(kBandSize / ratio)));
    // Only a vertical bar, only onto the raster painter, in its own rows: under a scale or rotation the
    // bands would not bound the fills.
    const bool vertical = option && !option->state.testFlag(State_Horizontal);
    if (control != CC_ScrollBar || !vertical || !painter || !painter->paintEngine() ||
        painter->paintEngine()->type() != QPaintEngine::Raster ||
        painter->transform().type() > QTransform::TxTranslate || area.height() <= band) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Each band drawn whole into an image of its size (the style sets clips of its own, so a clip on
    // this painter would not bound it), then put in place. The bar's groove covers it, so the image
    // holds the same pixels as the bar drawn in place.
    QImage image(QSize(area.width(), band) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (int top = area.top(); top <= area.bottom(); top += band) {
        const QRect part(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top));
        image.fill(Qt::transparent);
        QPainter bandPainter(&image);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setFont(painter->font());
        bandPainter.translate(-part.topLeft());
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        bandPainter.end();
        painter->drawImage(part.topLeft(), image, QRect(QPoint(0, 0), part.size() * ratio));
    }
}
