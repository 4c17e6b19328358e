#pragma once

#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/loomwork/LoomworkPrintable.h"

#include <cstdint>

class BRGraphData;

// The common base of the patient's two graphs over age: the x title, the reference caption naming the
// scoring method, and minor intervals of one year and one score point. The graphs read everything they
// draw from their document, through BRGraphData, at every drawing pass; on screen the picture of the last
// pass is kept (see LoomworkGraphView) until the data says that what the graph shows changed.
// Printing and export paint them with the same drawing as the screen. The pointer over an examination's
// mark shows a readout of it: the examination a click there would make current, when the pointer is on
// what the graph draws for it.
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
    // Only the category points of examination i changed: the graph draws again where i is drawn.
    void examinationScoresDidChange(std::int64_t i);

    void drawForOutput(QPainter& painter) override;

    // The readout of examination i: its exam date, age and what the graph shows of it (readoutLines), one
    // line each.
    QString readoutForExamination(std::int64_t i) const;

protected:
    QString readoutForPoint(QPointF viewPoint, QPointF graphPoint) const override;
    // Whether viewPoint lies on what the graph draws for plotted examination i (within a few units).
    virtual bool isOverExamination(std::int64_t i, QPointF viewPoint) const = 0;
    // The lines after the date and age in examination i's readout.
    virtual QStringList readoutLines(std::int64_t i) const = 0;
    // One line of a readout: a "BRDocument" text key as label, then the value.
    static QString readoutLine(const char* labelKey, const QString& value);
    // The part of the view that examination i's drawing can touch whatever its points are, with what
    // joins it to the others; the whole view unless a graph knows better.
    virtual QRectF rectForExaminationScores(std::int64_t i) const;
};
