#pragma once

#include "graphs/BRGraphView.h"

// The total score of every examination over the patient's age: a gray line through the examinations in
// list order, a black mark at each, and a faint blue disc behind the current one when the document asks
// for the highlight. Examinations without a positive age are left out; one whose score lies outside the
// axis ranges (a stored total of 28 or −5) is drawn clipped to the plot area, and so is the line then.
class BRCummulativeGraphView : public BRGraphView
{
    Q_OBJECT

public:
    explicit BRCummulativeGraphView(QWidget* parent = nullptr);
    ~BRCummulativeGraphView() override;

    // The frame, then per plotted examination its disc and mark, then the line over them all.
    void drawGraph() override;

protected:
    // On the mark: within 6 units of its centre, a little more than the mark's own radius and less than
    // the highlight's 10, so that the readout names a mark only while the pointer is on it. The readout
    // adds the total score.
    bool isOverExamination(std::int64_t i, QPointF viewPoint) const override;
    QStringList readoutLines(std::int64_t i) const override;
    // The column of the view between the examination's plotted neighbours in list order, which its two
    // pieces of line join, widened by its disc and the lines' joins; the whole view when the line's
    // clipping to the plot area comes or goes with it.
    QRectF rectForExaminationScores(std::int64_t i) const override;

private:
    // Whether the last pass clipped the line to the plot area (a score outside the ranges).
    bool m_lineLeftRanges = false;
};
