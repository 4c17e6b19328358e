#include "graphs/BRLegendView.h"

#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingPass.h"
#include "platform/widgets/StringDrawing.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kLeft = 10.0;
constexpr double kTop = 10.0;
constexpr double kLineStep = 18.0;
constexpr double kFontSize = 9.0;

struct LegendLine
{
    QString (BRGraphData::*text)() const;
    // Set before the line in contribution mode; stays in effect for the lines after it.
    std::optional<Color> contributionColor;
    // Line steps to move down after the line.
    int steps;
};

const LegendLine kLines[] = {
    {&BRGraphData::patientIDString, std::nullopt, 1},
    {&BRGraphData::birthDateString, std::nullopt, 1},
    {&BRGraphData::examDateString, std::nullopt, 1},
    {&BRGraphData::ageString, std::nullopt, 2},
    {&BRGraphData::airTrappingString, Color::blueColor(), 1},
    {&BRGraphData::linearMarkingsString, Color::orangeColor(), 1},
    {&BRGraphData::nodularCysticString, Color::purpleColor(), 1},
    {&BRGraphData::largeLesionsString, Color::greenColor(), 1},
    {&BRGraphData::generalSeverityString, Color::redColor(), 1},
    {&BRGraphData::totalScoreString, Color::blackColor(), 2},
    {&BRGraphData::notesString, std::nullopt, 0},
};

// Line steps from the first line to the notes' label.
constexpr int stepsToNotes()
{
    int steps = 0;
    for (const LegendLine& line : kLines)
        steps += line.steps;
    return steps;
}

// The distance between lines for a legend whose frame leaves this much height inside its margins: the
// usual 18 units where the notes' label and a first line of notes fit below the other lines; in a lower
// legend closer, down to the font's own line height, before any line is left out.
double lineStep(double height, const TextAttributes& attributes)
{
    const double fitted =
        (height - sizeWithAttributes(QStringLiteral("Notes:\rW"), attributes).height()) / stepsToNotes();
    if (fitted >= kLineStep)
        return kLineStep;
    const double lineHeight = sizeWithAttributes(QStringLiteral("W"), attributes).height();
    // Whole units keep the lines on the pixel grid.
    return std::max(lineHeight, std::floor(fitted));
}

} // namespace

BRLegendView::BRLegendView(QWidget* parent) : QWidget(parent) {}

BRLegendView::~BRLegendView() = default;

LoomworkDocument* BRLegendView::owningDocument() const
{
    return m_owningDocument.data();
}

void BRLegendView::graphDataDidChange(unsigned changes)
{
    if (changes != 0)
        update();
}

const BRGraphData* BRLegendView::graphData() const
{
    return dynamic_cast<const BRGraphData*>(m_owningDocument.data());
}

void BRLegendView::setOwningDocument(LoomworkDocument* document)
{
    m_owningDocument = document;
    update();
}

QList<QRectF> BRLegendView::lineRects() const
{
    // Every text stays inside the frame, as far from its right and bottom sides as the first line is from
    // its left and top: one line each, the last (the notes) wrapped over the rest of the height.
    const QRectF inside = QRectF(rect()).adjusted(kLeft, kTop, -kLeft, -kTop);
    TextAttributes attributes;
    attributes.font = Font::labelFontOfSize(kFontSize);
    const double step = lineStep(inside.height(), attributes);
    QList<QRectF> rects;
    QPointF point(kLeft, kTop);
    for (const LegendLine& line : kLines) {
        const double bottom = line.steps > 0 ? std::min(point.y() + step, inside.bottom()) : inside.bottom();
        rects << QRectF(point, QPointF(inside.right(), bottom));
        point.ry() += line.steps * step;
    }
    return rects;
}

void BRLegendView::notesDidChange()
{
    // A little more than the notes' own rectangle, for antialiasing.
    update(lineRects().last().adjusted(-2, -2, 2, 2).toAlignedRect());
}

void BRLegendView::drawRect(const QRectF& dirty)
{
    if (const BRGraphData* data = graphData()) {
        // Asked once: the selected tab decides for both legends alike.
        const bool contribution = data->showingContributionGraph();
        TextAttributes attributes;
        attributes.font = Font::labelFontOfSize(kFontSize);
        const QList<QRectF> rects = lineRects();
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const LegendLine& line = kLines[i];
            if (contribution && line.contributionColor)
                attributes.foregroundColor = *line.contributionColor;
            // Text is laid out for every line drawn: those out of reach of what is drawn are left out.
            if (rects.at(i).adjusted(-2, -2, 2, 2).intersects(dirty))
                drawInRect((data->*line.text)(), rects.at(i), attributes);
        }
    }
    MLGraphics::setColorGray();
    frameRect(QRectF(rect()));
}

bool BRLegendView::drawInContext(DrawingContext& context)
{
    return DrawingPass::run(this, context, [this] { drawRect(QRectF(rect())); });
}

void BRLegendView::drawForOutput(QPainter& painter)
{
    PainterDrawingContext context(painter);
    drawInContext(context);
}

void BRLegendView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PainterDrawingContext context(painter);
    const QRectF dirty = event->rect();
    DrawingPass::run(this, context, [this, dirty] { drawRect(dirty); });
}
