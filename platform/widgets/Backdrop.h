#pragma once

#include <QColor>
#include <optional>

class QWidget;

// What a child widget stands on: its window, its parents and the siblings before it, as they paint the
// widget's place without it (their own painting only, the window's background included). When that is one
// opaque colour throughout, a widget that fills its place with it first shows exactly what it showed when
// it painted nothing there, and can then tell Qt it paints every pixel (Qt::WA_OpaquePaintEvent), so that
// none of them is painted again behind it. Empty for a window, a widget of no size, a widget something else
// paints behind besides its window and parents (a sibling before it that reaches into its place), and
// wherever the place is not one opaque colour (a gradient, a frame's line, a translucent window).
std::optional<QColor> uniformBackdrop(const QWidget& widget);
