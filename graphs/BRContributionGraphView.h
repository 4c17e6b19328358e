#pragma once

#include "graphs/BRGraphView.h"

// The points each Brasfield category takes off the maximum, as a stacked bar per examination over the
// patient's age.
class BRContributionGraphView : public BRGraphView
{
    Q_OBJECT

public:
    explicit BRContributionGraphView(QWidget* parent = nullptr);
    ~BRContributionGraphView() override;
};
