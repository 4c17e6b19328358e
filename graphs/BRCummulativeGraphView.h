#pragma once

#include "graphs/BRGraphView.h"

// The total score of every examination over the patient's age: a gray line through the examinations in
// list order, a black mark at each, and a faint blue disc behind the current one when the document asks
// for the highlight. Examinations without a positive age are left out.
class BRCummulativeGraphView : public BRGraphView
{
    Q_OBJECT

public:
    explicit BRCummulativeGraphView(QWidget* parent = nullptr);
    ~BRCummulativeGraphView() override;

    // The frame, then per plotted examination its disc and mark, then the line over them all.
    void drawGraph() override;
};
