#pragma once

#include <QProxyStyle>

// The application's style, with vertical scroll bars drawn in bands of at most 64 pixel rows. Qt's
// raster painter splits every fill of 96 rows or more into parts for the global thread pool and waits
// for all of them on the painting thread; a tall scroll bar is drawn with many such fills (its frame,
// groove and handle lines), and on the GUI thread the waits (threads to wake, each then waiting for a core
// while other work runs) take many times longer than the drawing. In bands, each fill stays below the
// split and the GUI thread draws it alone. Each band is the base style's drawing of the whole bar, cut to
// the band, so the pixels are the base style's.
class BandedPaintStyle : public QProxyStyle
{
public:
    // Proxies the application's style (followed when it changes).
    BandedPaintStyle();
    ~BandedPaintStyle() override;

    static constexpr int kBandSize = 64;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
