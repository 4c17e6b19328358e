#pragma once

#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/loomwork/LoomworkPrintable.h"

class BRGraphData;

// The common base of the patient's two graphs over age: the x title, the reference caption naming the
// scoring method, and minor intervals of one year and one score point. The graphs read everything they
// draw from their document, through BRGraphData, at every drawing pass; on screen the picture of the last
// pass is kept (see LoomworkGraphView) until the data says that what the graph shows changed.
// Printing and export paint them with the same drawing as the screen.
class BRGraphView : public LoomworkGraphView, public LoomworkPrintable
{
    Q_OBJECT

public:
    explicit BRGraphView(QWidget* parent = nullptr);
    ~BRGraphView() override;

    // What the view draws: the owning document (not owned) as BRGraphData; nullptr until the window
    // connects a document that provides it.
    const BRGraphData* graphData() const;
    // The data told what changed (BRGraphData::Change): the graph is drawn again when its examinations or
    // the current one did, and keeps its picture for a change of the summary alone.
    void graphDataDidChange(unsigned changes);

    void drawForOutput(QPainter& painter) override;
};
