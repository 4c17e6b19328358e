#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QString>

// Helpers for pixel checks on small images: the images start white and the scenes paint opaque colours.
namespace DrawingTestSupport {

inline QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Empty when every pixel inside `painted` has the colour `ink` and every other pixel is white; otherwise
// a description of the first pixel that differs.
inline QString compareCoverage(const QImage& image, const QRegion& painted, const QColor& ink)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = painted.contains(QPoint(x, y));
            const QRgb expected = inside ? ink.rgb() : QColor(Qt::white).rgb();
            const QRgb actual = image.pixel(x, y);
            if (actual != expected) {
                return QStringLiteral("pixel (%1,%2) is #%3, expected #%4 (%5)")
                    .arg(x)
                    .arg(y)
                    .arg(actual & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(expected & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(inside ? QStringLiteral("inside") : QStringLiteral("outside"));
            }
        }
    }
    return {};
}

// The smallest rectangle holding every non-white pixel; empty when there is none.
inline QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != QColor(Qt::white).rgb())
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace DrawingTestSupport
