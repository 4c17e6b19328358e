#include "graphs/BRCummulativeGraphView.h"

BRCummulativeGraphView::BRCummulativeGraphView(QWidget* parent) : BRGraphView(parent)
{
    // The one text of the program that is never translated.
    setYTitle(QStringLiteral("Score"));
}

BRCummulativeGraphView::~BRCummulativeGraphView() = default;
