#include "graphs/BRLegendView.h"

#include "document/BRDocument.h"

BRLegendView::BRLegendView(QWidget* parent) : QWidget(parent) {}

BRLegendView::~BRLegendView() = default;

BRDocument* BRLegendView::owningDocument() const
{
    return m_owningDocument.data();
}

void BRLegendView::setOwningDocument(BRDocument* document)
{
    m_owningDocument = document;
    update();
}
