#include "graphs/BRCummulativeGraphView.h"

#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DrawingContext.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Radius of the disc behind the current examination, in view units.
constexpr double kHiliteRadius = 10.0;
// How near a mark's centre the pointer names its examination, in view units: a little more than the mark.
constexpr double kHoverRadius = 6.0;
// Width of the line through the examinations.
constexpr double kLineWidth = 1.0;

} // namespace

BRCummulativeGraphView::BRCummulativeGraphView(QWidget* parent) : BRGraphView(parent)
{
    // The one text of the program that is never translated.
    setYTitle(QStringLiteral("Score"));
}

BRCummulativeGraphView::~BRCummulativeGraphView() = default;

void BRCummulativeGraphView::drawGraph()
{
    BRGraphView::drawGraph();

    const BRGraphData* data = graphData();
    if (!data)
        return;
    const std::int64_t n = data->examinationCount();
    BezierPath line;
    line.setLineWidth(kLineWidth);
    bool first = true;
    bool lineLeavesRanges = false;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::optional<double> plotted = data->plottedAgeForIndex(i);
        if (!plotted)
            continue;
        const double age = *plotted;
        const double score = static_cast<double>(data->scoreForIndex(i));
        const QPointF p = pointForXY(age, score);
        if (first)
            line.moveToPoint(p);
        else
            line.lineToPoint(p);
        first = false;
        // A score within the ranges is drawn whole, its mark and disc reaching over the plot area's edge
        // as they do at 0 and 25 points; one outside them is drawn only as far as it lies inside.
        std::optional<GraphicsStateScope> clip;
        if (!isWithinRanges(age, score)) {
            lineLeavesRanges = true;
            clipToSeriesArea(clip);
        }
        if (i == data->currentExamination() && data->showsGraphHighlight()) {
            const BezierPath disc = BezierPath::bezierPathWithOvalInRect(
                QRectF(p.x() - kHiliteRadius, p.y() - kHiliteRadius, 2 * kHiliteRadius, 2 * kHiliteRadius));
            MLGraphics::setColorFaintBlue();
            disc.fill();
        }
        // The mark takes graph coordinates; the disc was built from the mapped point. A mark far from
        // what the pass draws is left out (the drawing context would leave it out as well).
        MLGraphics::setColorBlack();
        constexpr double markReach = kMarkSize + 3.0;
        if (needsToDrawRect(QRectF(p.x() - markReach, p.y() - markReach, 2 * markReach, 2 * markReach)))
            plotMark(1, age, score);
    }
    std::optional<GraphicsStateScope> clip;
    if (lineLeavesRanges)
        clipToSeriesArea(clip);
    Color::grayColor().set();
    line.stroke();
    m_lineLeftRanges = lineLeavesRanges;
}

bool BRCummulativeGraphView::isOverExamination(std::int64_t i, QPointF viewPoint) const
{
    const BRGraphData* data = graphData();
    const QPointF centre = pointForXY(data->ageForIndex(i), static_cast<double>(data->scoreForIndex(i)));
    return QLineF(centre, viewPoint).length() <= kHoverRadius;
}

QStringList BRCummulativeGraphView::readoutLines(std::int64_t i) const
{
    return {readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Total"),
                        QString::number(graphData()->scoreForIndex(i)))};
}

QRectF BRCummulativeGraphView::rectForExaminationScores(std::int64_t i) const
{
    const BRGraphData* data = graphData();
    if (!data || i < 0 || i >= data->examinationCount())
        return rect();
    const std::int64_t n = data->examinationCount();
    // Where a score leaves the ranges, the whole line is clipped to the plot area: a change of that
    // redraws all of it.
    bool lineLeavesRanges = false;
    for (std::int64_t j = 0; j < n && !lineLeavesRanges; ++j) {
        if (const std::optional<double> age = data->plottedAgeForIndex(j))
            lineLeavesRanges = !isWithinRanges(*age, static_cast<double>(data->scoreForIndex(j)));
    }
    if (lineLeavesRanges != m_lineLeftRanges)
        return rect();
    const std::optional<double> age = data->plottedAgeForIndex(i);
    if (!age)
        return {}; // not plotted: nothing of it is drawn
    double left = pointForXY(*age, 0.0).x();
    double right = left;
    auto include = [&](double neighbourAge) {
        const double x = pointForXY(neighbourAge, 0.0).x();
        left = std::min(left, x);
        right = std::max(right, x);
    };
    for (std::int64_t j = i - 1; j >= 0; --j) {
        if (const std::optional<double> neighbour = data->plottedAgeForIndex(j)) {
            include(*neighbour);
            break;
        }
    }
    for (std::int64_t j = i + 1; j < n; ++j) {
        if (const std::optional<double> neighbour = data->plottedAgeForIndex(j)) {
            include(*neighbour);
            break;
        }
    }
    // The disc or the mark, the neighbours' joins (a miter reaches ten half widths), antialiasing.
    const double margin = std::max(kHiliteRadius, kMarkSize / 2.0) + 10.0 * kLineWidth / 2.0 + 2.0;
    if (!std::isfinite(left) || !std::isfinite(right))
        return rect();
    return QRectF(left - margin, 0.0, right - left + 2.0 * margin, height());
}
