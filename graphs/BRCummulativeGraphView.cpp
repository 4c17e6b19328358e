#include "graphs/BRCummulativeGraphView.h"

#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"

namespace {

// Radius of the disc behind the current examination, in view units.
constexpr double kHiliteRadius = 10.0;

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
    Color::grayColor().set();
    line.stroke();
}
