#pragma once

#include <QScrollBar>

// A scroll bar that is repainted only when what it shows changes. Qt's scroll bar repaints at every
// change of its steps, and an item view sets them at each relayout (for a table that reads rows in, at
// batches of rows); a bar is drawn with fills the raster painter hands to other threads and waits for.
// The single step is not drawn; the page step is (the handle's length).
class SteadyScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~SteadyScrollBar() override;

protected:
    void sliderChange(SliderChange change) override;

private:
    int m_drawnPageStep;
};
