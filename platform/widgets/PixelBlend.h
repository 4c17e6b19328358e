#pragma once

#include <QRgb>
#include <QtGlobal>

// The integer arithmetic of Qt's raster engine for a solid colour on 32-bit premultiplied pixels, for the
// drawing that writes an image's pixels itself and must paint what Qt paints.

// Qt's rounding multiply of the four 8-bit channels of x by a / 255.
Q_ALWAYS_INLINE QRgb byteMul(QRgb x, uint a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 u = ((x >> 8) & 0xff00ff) * a;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return u | t;
}

// A premultiplied colour over a pixel with a coverage of 0 to 255, source over, as Qt blends a span: an
// opaque colour replaces what lies under it in proportion to the coverage, a translucent one is added to
// what shows through it.
Q_ALWAYS_INLINE void blendOver(QRgb& pixel, QRgb color, uint coverage)
{
    if (qAlpha(color) == 255) {
        pixel = coverage >= 255 ? color : byteMul(color, coverage) + byteMul(pixel, 255 - coverage);
        return;
    }
    const QRgb source = coverage >= 255 ? color : byteMul(color, coverage);
    pixel = source + byteMul(pixel, 255 - qAlpha(source));
}
