#include "graphs/BRLegendView.h"

#include "document/BRDocument.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingPass.h"
#include "platform/widgets/StringDrawing.h"

#include <QPainter>
#include <optional>

namespace {

constexpr double kLeft = 10.0;
constexpr double kTop = 10.0;
constexpr double kLineStep = 18.0;
constexpr double kFontSize = 9.0;

struct LegendLine
{
    QString (BRDocument::*text)() const;
    // Set before the line in contribution mode; stays in effect for the lines after it.
    std::optional<Color> contributionColor;
    // Line steps to move down after the line.
    int steps;
};

const LegendLine kLines[] = {
    {&BRDocument::patientIDString, std::nullopt, 1},
    {&BRDocument::birthDateString, std::nullopt, 1},
    {&BRDocument::examDateString, std::nullopt, 1},
    {&BRDocument::ageString, std::nullopt, 2},
    {&BRDocument::airTrappingString, Color::blueColor(), 1},
    {&BRDocument::linearMarkingsString, Color::orangeColor(), 1},
    {&BRDocument::nodularCysticString, Color::purpleColor(), 1},
    {&BRDocument::largeLesionsString, Color::greenColor(), 1},
    {&BRDocument::generalSeverityString, Color::redColor(), 1},
    {&BRDocument::totalScoreString, Color::blackColor(), 2},
    {&BRDocument::notesString, std::nullopt, 0},
};

} // namespace

BRLegendView::BRLegendView(QWidget* parent) : QWidget(parent) {}

BRLegendView::~BRLegendView() = default;

BRDocument* BRLegendView::owningDocument() const
{
    return m_owningDocument.data();
}

void BRLegendView::setOwningDocument(BRDocument* document)
{
    m_owningDocument = document;
    update();
}

void BRLegendView::drawRect(const QRectF&)
{
    if (const BRDocument* document = owningDocument()) {
        // Asked once: the selected tab decides for both legends alike.
        const bool contribution = document->showingContributionGraph();
        TextAttributes attributes;
        attributes.font = Font::labelFontOfSize(kFontSize);
        QPointF point(kLeft, kTop);
        for (const LegendLine& line : kLines) {
            if (contribution && line.contributionColor)
                attributes.foregroundColor = *line.contributionColor;
            drawAtPoint((document->*line.text)(), point, attributes);
            point.ry() += line.steps * kLineStep;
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

void BRLegendView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PainterDrawingContext context(painter);
    drawInContext(context);
}
