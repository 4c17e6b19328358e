#include "graphs/BRCummulativeGraphView.h"

#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DrawingContext.h"

#include <QLineF>
#include <optional>

namespace {

// Radius of the disc behind the current examination, in view units.
constexpr double kHiliteRadius = 10.0;
// How near a mark's centre the pointer names its examination, in view units: a little more than the mark.
constexpr double kHoverRadius = 6.0;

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
    line.setLineWidth(1.0);
    bool first = true;
    bool lineLeavesRanges = false;
    for (std::int64_t i = 0; i < n; ++i) {
        if (!data->hasAgeForIndex(i))
            continue;
        const double age = data->ageForIndex(i);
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
            clip.emplace();
            rectClip(seriesClipArea());
        }
        if (i == data->currentExamination() && data->showsGraphHighlight()) {
            const BezierPath disc = BezierPath::bezierPathWithOvalInRect(
                QRectF(p.x() - kHiliteRadius, p.y() - kHiliteRadius, 2 * kHiliteRadius, 2 * kHiliteRadius));
            MLGraphics::setColorFaintBlue();
            disc.fill();
        }
        // The mark takes graph coordinates; the disc was built from the mapped point.
        MLGraphics::setColorBlack();
        plotMark(1, age, score);
    }
    std::optional<GraphicsStateScope> clip;
    if (lineLeavesRanges) {
        clip.emplace();
        rectClip(seriesClipArea());
    }
    Color::grayColor().set();
    line.stroke();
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
