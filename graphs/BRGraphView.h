#pragma once

#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/loomwork/LoomworkPrintable.h"

class BRDocument;

// The common base of the patient's two graphs over age: the x title, the reference caption naming the
// scoring method, and minor intervals of one year and one score point. The graphs read everything they
// draw from their document at every drawing pass and keep nothing between passes. Printing and export
// paint them with the same drawing as the screen.
class BRGraphView : public LoomworkGraphView, public LoomworkPrintable
{
    Q_OBJECT

public:
    explicit BRGraphView(QWidget* parent = nullptr);
    ~BRGraphView() override;

    // The patient document whose window holds the view (not owned); nullptr until the window connects it.
    BRDocument* owningDocument() const;

    void drawForOutput(QPainter& painter) override;
};
