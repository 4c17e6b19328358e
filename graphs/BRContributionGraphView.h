#pragma once

#include "graphs/BRGraphView.h"

#include <cstdint>

// The points each Brasfield category takes off the maximum, as a stacked bar per examination over the
// patient's age: general severity (red), large lesions (green), nodular cystic (purple), linear markings
// (orange) and air trapping (blue) from the bottom up, with a faint gray band behind the current
// examination when the document asks for the highlight. Examinations without a positive age are left out;
// one whose bar leaves the axis ranges is drawn clipped to the plot area.
class BRContributionGraphView : public BRGraphView
{
    Q_OBJECT

public:
    explicit BRContributionGraphView(QWidget* parent = nullptr);
    ~BRContributionGraphView() override;

    // The bar width for an x range: 12 − (maxX − minX) / 10, truncated toward zero (the band is 10 wider).
    // Not bounded below; a width of zero or less paints nothing.
    static std::int64_t barWidthForRange(double minX, double maxX);

    // The frame, then per plotted examination its band and its five segments from the bottom up.
    void drawGraph() override;

protected:
    // On the bar: within its width (at least a few units) and its height, give or take a few units. The
    // readout adds the five categories' points, in the legend's order, and the total score.
    bool isOverExamination(std::int64_t i, QPointF viewPoint) const override;
    QStringList readoutLines(std::int64_t i) const override;
    // The column of the view the examination's bar and band stand in.
    QRectF rectForExaminationScores(std::int64_t i) const override;
};
