#include "graphs/BRGraphView.h"

#include "document/BRDocument.h"

#include <QCoreApplication>

BRGraphView::BRGraphView(QWidget* parent) : LoomworkGraphView(parent)
{
    setXTitle(QCoreApplication::translate("BRDocument", "Age (Years)"));
    setReferenceTitle(
        QCoreApplication::translate("BRDocument", "Brasfield et al.  Pediatrics, 1979; 63(1): 24-9"));
    setMinorXInterval(1.0);
    setMinorYInterval(1.0);
}

BRGraphView::~BRGraphView() = default;

BRDocument* BRGraphView::owningDocument() const
{
    return qobject_cast<BRDocument*>(LoomworkGraphView::owningDocument());
}

void BRGraphView::drawForOutput(QPainter& painter)
{
    LoomworkGraphView::drawForOutput(painter);
}
