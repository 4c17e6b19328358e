#pragma once

#include <QColor>

// A colour in device RGB with alpha, with the named colours of the platform. set() makes it the fill and
// stroke colour of the current drawing context; outside a drawing pass it does nothing.
class Color
{
public:
    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }

    static constexpr Color blackColor() { return {0.0, 0.0, 0.0}; }
    static constexpr Color grayColor() { return {0.5, 0.5, 0.5}; }
    static constexpr Color whiteColor() { return {1.0, 1.0, 1.0}; }
    static constexpr Color redColor() { return {1.0, 0.0, 0.0}; }
    static constexpr Color greenColor() { return {0.0, 1.0, 0.0}; }
    static constexpr Color blueColor() { return {0.0, 0.0, 1.0}; }
    static constexpr Color orangeColor() { return {1.0, 0.5, 0.0}; }
    static constexpr Color purpleColor() { return {0.5, 0.0, 0.5}; }

    constexpr double redComponent() const { return m_red; }
    constexpr double greenComponent() const { return m_green; }
    constexpr double blueComponent() const { return m_blue; }
    constexpr double alphaComponent() const { return m_alpha; }

    // Fill and stroke colour of the current context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    QColor toQColor() const;
    static Color fromQColor(const QColor& color);

    friend constexpr bool operator==(const Color&, const Color&) = default;

private:
    double m_red = 0.0;
    double m_green = 0.0;
    double m_blue = 0.0;
    double m_alpha = 1.0;
};
