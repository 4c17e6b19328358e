#include "graphs/BRContributionGraphView.h"

#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DrawingContext.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// Where the first segment starts, in score points: a bar of all zeros still shows as a sliver.
constexpr double kBarBase = 0.1;
constexpr std::int64_t kBandExtra = 10;
// How far beside and above or below its bar the pointer still names an examination, in view units; a bar
// narrower than twice this counts as this wide on each side.
constexpr double kHoverSlack = 3.0;

struct Segment
{
    std::int64_t points;
    Color color;
};

// Bottom to top: general severity, large lesions, nodular cystic, linear markings, air trapping.
std::array<Segment, 5> segmentsOf(const BRRecord& record)
{
    return {{{record.generalSeverity(), Color::redColor()},
             {record.largeLesions(), Color::greenColor()},
             {record.nodularCystic(), Color::purpleColor()},
             {record.linearMarkings(), Color::orangeColor()},
             {record.airTrapping(), Color::blueColor()}}};
}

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

// How far an examination's band and bar reach either side of its age, antialiasing included: half the
// band, the wider of the two.
double halfBandReach(std::int64_t barWidth)
{
    return static_cast<double>(std::max<std::int64_t>(barWidth + kBandExtra, 0)) / 2.0 + 2.0;
}

// Running sums as the platform's word-sized integers add: wrapping, never undefined.
std::int64_t wrappingSum(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// The score points at which a bar's segments end, bottom to top.
std::array<double, 5> segmentTops(const std::array<Segment, 5>& segments)
{
    std::array<double, 5> tops{};
    std::int64_t top = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        top = wrappingSum(top, segments.at(k).points);
        tops.at(k) = static_cast<double>(top);
    }
    return tops;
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
    const double reach = halfBandReach(width);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::optional<double> plotted = data->plottedAgeForIndex(i);
        if (!plotted)
            continue;
        const double age = *plotted;
        // The band and the bar stand within half the band's width of their age.
        const double x = pointForXY(age, 0.0).x();
        if (!needsToDrawRect(QRectF(x - reach, 0.0, 2.0 * reach, height())))
            continue;
        const std::array<Segment, 5> segments = segmentsOf(data->recordForIndex(i));
        const std::array<double, 5> tops = segmentTops(segments);
        // A bar within the ranges is drawn whole, as wide as it is; one that leaves them (categories a
        // stored file holds outside the pop-ups' points, an age off the axis) only as far as it lies inside.
        std::optional<GraphicsStateScope> clip;
        if (!std::all_of(tops.begin(), tops.end(), [&](double top) { return isWithinRanges(age, top); }))
            clipToSeriesArea(clip);
        if (i == data->currentExamination() && data->showsGraphHighlight()) {
            BezierPath band;
            band.setLineWidth(static_cast<double>(bandWidth));
            band.moveToPoint(pointForXY(age, minY()));
            band.lineToPoint(pointForXY(age, maxY()));
            MLGraphics::setColorFaintGray();
            if (bandWidth > 0)
                band.stroke();
        }
        // Each segment starts at the mapped end of the one below; only the first starts at the base.
        QPointF start = pointForXY(age, kBarBase);
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const QPointF end = pointForXY(age, tops.at(k));
            strokeSegment(start, end, width, segments.at(k).color);
            start = end;
        }
    }
}

bool BRContributionGraphView::isOverExamination(std::int64_t i, QPointF viewPoint) const
{
    const BRGraphData* data = graphData();
    const double age = data->ageForIndex(i);
    const double halfWidth =
        std::max(static_cast<double>(barWidthForRange(minX(), maxX())) / 2.0, kHoverSlack);
    const QPointF base = pointForXY(age, kBarBase);
    if (std::fabs(viewPoint.x() - base.x()) > halfWidth)
        return false;
    // From the lowest to the highest point the bar reaches.
    double low = base.y();
    double high = low;
    for (double top : segmentTops(segmentsOf(data->recordForIndex(i)))) {
        const double y = pointForXY(age, top).y();
        low = std::max(low, y);
        high = std::min(high, y);
    }
    return viewPoint.y() >= high - kHoverSlack && viewPoint.y() <= low + kHoverSlack;
}

QStringList BRContributionGraphView::readoutLines(std::int64_t i) const
{
    const BRGraphData* data = graphData();
    const BRRecord& record = data->recordForIndex(i);
    // The legend's order, which is the bar's from the top down.
    return {
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Air Trapping"), QString::number(record.airTrapping())),
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Linear Markings"),
                    QString::number(record.linearMarkings())),
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Nodular Cystic"),
                    QString::number(record.nodularCystic())),
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Large Lesions"), QString::number(record.largeLesions())),
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "General Severity"),
                    QString::number(record.generalSeverity())),
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Total"), QString::number(data->scoreForIndex(i)))};
}

QRectF BRContributionGraphView::rectForExaminationScores(std::int64_t i) const
{
    const BRGraphData* data = graphData();
    if (!data || i < 0 || i >= data->examinationCount())
        return rect();
    const std::optional<double> age = data->plottedAgeForIndex(i);
    if (!age)
        return {}; // not plotted: nothing of it is drawn
    const double x = pointForXY(*age, 0.0).x();
    const double half = halfBandReach(barWidthForRange(minX(), maxX()));
    if (!std::isfinite(x) || !std::isfinite(half))
        return rect();
    return QRectF(x - half, 0.0, 2.0 * half, height());
}
