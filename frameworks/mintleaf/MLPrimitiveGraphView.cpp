#include "frameworks/mintleaf/MLPrimitiveGraphView.h"

#include <cstring>

namespace {

// The same bits: a range set again to what it is (as every edit refits the axis) schedules no redraw,
// while NaN and signed zeros still count as changes when they are new.
bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

MLPrimitiveGraphView::MLPrimitiveGraphView(QWidget* parent) : QWidget(parent) {}

MLPrimitiveGraphView::~MLPrimitiveGraphView() = default;

void MLPrimitiveGraphView::setMinX(double value)
{
    if (sameValue(m_minX, value))
        return;
    m_minX = value;
    update();
}

void MLPrimitiveGraphView::setMaxX(double value)
{
    if (sameValue(m_maxX, value))
        return;
    m_maxX = value;
    update();
}

void MLPrimitiveGraphView::setMinY(double value)
{
    if (sameValue(m_minY, value))
        return;
    m_minY = value;
    update();
}

void MLPrimitiveGraphView::setMaxY(double value)
{
    if (sameValue(m_maxY, value))
        return;
    m_maxY = value;
    update();
}
