#pragma once

#include "platform/widgets/Color.h"

// The graph drawing colours. Each setColor… operation makes its colour the fill and stroke colour of the
// current drawing context; outside a drawing pass it does nothing. The faint tints are pale and opaque so
// they print and export the same as on screen, and whatever is drawn over them stays fully visible.
class MLGraphics
{
public:
    MLGraphics() = delete;

    static constexpr Color blackColor() { return Color::blackColor(); }
    static constexpr Color grayColor() { return Color::grayColor(); }
    static constexpr Color faintBlueColor() { return {0.8, 0.88, 1.0}; }
    static constexpr Color faintGrayColor() { return {0.88, 0.88, 0.88}; }

    static void setColorBlack();
    static void setColorGray();
    static void setColorFaintBlue();
    static void setColorFaintGray();
};
