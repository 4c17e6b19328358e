#pragma once

#include "graphs/BRGraphView.h"

// The total score of every examination over the patient's age.
class BRCummulativeGraphView : public BRGraphView
{
    Q_OBJECT

public:
    explicit BRCummulativeGraphView(QWidget* parent = nullptr);
    ~BRCummulativeGraphView() override;
};
