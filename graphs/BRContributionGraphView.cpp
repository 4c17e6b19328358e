#include "graphs/BRContributionGraphView.h"

#include <QCoreApplication>

BRContributionGraphView::BRContributionGraphView(QWidget* parent) : BRGraphView(parent)
{
    setYTitle(QCoreApplication::translate("BRDocument", "Contribution"));
}

BRContributionGraphView::~BRContributionGraphView() = default;
