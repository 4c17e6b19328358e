#include "graphs/BRContributionGraphView.h"

#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

// Where the first segment starts, in score points: a bar of all zeros still shows as a sliver.
constexpr double kBarBase = 0.1;
constexpr std::int64_t kBandExtra = 10;

// A segment stroked in its colour. Segments that cannot paint are not handed to the drawing layer: a
// zero-length one paints nothing with flat caps (a category of 0 points), and a width of 0 or less would
// otherwise paint the thinnest visible line. Bars are most of a pass's strokes, so this matters.
void strokeSegment(QPointF from, QPointF to, std::int64_t width, const Color& color)
{
    color.set();
    if (width <= 0 || from == to)
        return;
    BezierPath path;
    path.setLineWidth(static_cast<double>(width));
    path.moveToPoint(from);
    path.lineToPoint(to);
    path.stroke();
}

// Running sums as the platform's word-sized integers add: wrapping, never undefined.
std::int64_t wrappingSum(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

} // namespace

BRContributionGraphView::BRContributionGraphView(QWidget* parent) : BRGraphView(parent)
{
    setYTitle(QCoreApplication::translate("BRDocument", "Contribution"));
}

BRContributionGraphView::~BRContributionGraphView() = default;

std::int64_t BRContributionGraphView::barWidthForRange(double minX, double maxX)
{
    const double width = 12.0 - (maxX - minX) / 10.0;
    if (std::isnan(width))
        return 0;
    // Far beyond any width that paints; the bound only keeps the conversion defined.
    constexpr double bound = 1.0e15;
    return static_cast<std::int64_t>(std::trunc(std::clamp(width, -bound, bound)));
}

void BRContributionGraphView::drawGraph()
{
    // The width comes from the range as it stands before the frame is drawn.
    const std::int64_t width = barWidthForRange(minX(), maxX());
    const std::int64_t bandWidth = width + kBandExtra;
    BRGraphView::drawGraph();

    const BRGraphData* data = graphData();
    if (!data)
        return;
    const std::int64_t n = data->examinationCount();
    for (std::int64_t i = 0; i < n; ++i) {
        if (!data->hasAgeForIndex(i))
            continue;
        const double age = data->ageForIndex(i);
        if (i == data->currentExamination() && data->showsGraphHighlight()) {
            BezierPath band;
            band.setLineWidth(static_cast<double>(bandWidth));
            band.moveToPoint(pointForXY(age, minY()));
            band.lineToPoint(pointForXY(age, maxY()));
            MLGraphics::setColorFaintGray();
            if (bandWidth > 0)
                band.stroke();
        }
        const BRRecord& record = data->recordForIndex(i);
        // Bottom to top; each segment ends at the running sum of its category and those below it.
        const struct
        {
            std::int64_t points;
            Color color;
        } segments[] = {
            {record.generalSeverity(), Color::redColor()},  {record.largeLesions(), Color::greenColor()},
            {record.nodularCystic(), Color::purpleColor()}, {record.linearMarkings(), Color::orangeColor()},
            {record.airTrapping(), Color::blueColor()},
        };
        // Each segment starts at the mapped end of the one below; only the first starts at the base.
        QPointF start = pointForXY(age, kBarBase);
        std::int64_t top = 0;
        for (const auto& segment : segments) {
            top = wrappingSum(top, segment.points);
            const QPointF end = pointForXY(age, static_cast<double>(top));
            strokeSegment(start, end, width, segment.color);
            start = end;
        }
    }
}
