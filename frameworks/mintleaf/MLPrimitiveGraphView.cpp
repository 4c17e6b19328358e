#include "frameworks/mintleaf/MLPrimitiveGraphView.h"

MLPrimitiveGraphView::MLPrimitiveGraphView(QWidget* parent) : QWidget(parent) {}

MLPrimitiveGraphView::~MLPrimitiveGraphView() = default;

void MLPrimitiveGraphView::setMinX(double value)
{
    m_minX = value;
    update();
}

void MLPrimitiveGraphView::setMaxX(double value)
{
    m_maxX = value;
    update();
}

void MLPrimitiveGraphView::setMinY(double value)
{
    m_minY = value;
    update();
}

void MLPrimitiveGraphView::setMaxY(double value)
{
    m_maxY = value;
    update();
}
