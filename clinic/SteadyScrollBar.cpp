/*
 * Drops a steps change that leaves the page step as last recorded; other changes record it and go
 * on to QScrollBar.
 */
#include "clinic/SteadyScrollBar.h"

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), m_drawnPageStep(pageStep())
{
}

SteadyScrollBar::~SteadyScrollBar() = default;

void SteadyScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderStepsChange && pageStep() == m_drawnPageStep)
        return;
    m_drawnPageStep = pageStep();
    QScrollBar::sliderChange(change);
}
