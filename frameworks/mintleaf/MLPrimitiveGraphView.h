#pragma once

#include <QWidget>

// A view that holds a graph's axis ranges in graph coordinates (x in years, y in score points). The ranges
// are stored exactly as set and not checked: an empty or reversed range is the drawing code's to handle.
// Setting a range to a new value schedules a redraw.
class MLPrimitiveGraphView : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kDefaultMinX = 0.0;
    static constexpr double kDefaultMaxX = 20.0;
    static constexpr double kDefaultMinY = 0.0;
    // Every total score and every stacked contribution lies within 0 to 25 points.
    static constexpr double kDefaultMaxY = 25.0;

    explicit MLPrimitiveGraphView(QWidget* parent = nullptr);
    ~MLPrimitiveGraphView() override;

    double minX() const { return m_minX; }
    double maxX() const { return m_maxX; }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }
    void setMinX(double value);
    void setMaxX(double value);
    void setMinY(double value);
    void setMaxY(double value);

private:
    double m_minX = kDefaultMinX;
    double m_maxX = kDefaultMaxX;
    double m_minY = kDefaultMinY;
    double m_maxY = kDefaultMaxY;
};
