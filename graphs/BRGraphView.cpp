#include "graphs/BRGraphView.h"

#include "frameworks/loomwork/LoomworkDocument.h"
#include "graphs/BRGraphData.h"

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

const BRGraphData* BRGraphView::graphData() const
{
    return dynamic_cast<const BRGraphData*>(owningDocument());
}

void BRGraphView::drawForOutput(QPainter& painter)
{
    LoomworkGraphView::drawForOutput(painter);
}

void BRGraphView::graphDataDidChange(unsigned changes)
{
    if (changes & (BRGraphData::ExaminationsChanged | BRGraphData::CurrentExaminationChanged))
        setNeedsDisplay();
}
