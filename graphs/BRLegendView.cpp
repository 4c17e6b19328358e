#include "graphs/BRLegendView.h"

#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRGraphData.h"
#include "platform/widgets/Backdrop.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingPass.h"
#include "platform/widgets/StringDrawing.h"

#include <QEvent>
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
double lineStep(double height, double notesLabelHeight, double lineHeight)
{
    const double fitted = (height - notesLabelHeight) / stepsToNotes();
    if (fitted >= kLineStep)
        return kLineStep;
    // Whole units keep the lines on the pixel grid.
    return std::max(lineHeight, std::floor(fitted));
}

} // namespace

BRLegendView::BRLegendView(QWidget* parent)
    : QWidget(parent), m_fittedLines(static_cast<qsizetype>(std::size(kLines)))
{
}

BRLegendView::~BRLegendView() = default;

LoomworkDocument* BRLegendView::owningDocument() const
{
    return m_owningDocument.data();
}

void BRLegendView::graphDataDidChange(unsigned changes)
{
    if (changes == 0)
        return;
    findBackdrop();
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

const BRLegendView::Metrics& BRLegendView::metrics() const
{
    // Measured once per font (the application font may change): the legend's places follow from these.
    const QFont font = Font::labelFontOfSize(kFontSize);
    if (!m_metrics || m_metrics->font != font) {
        const TextAttributes attributes{font, {}};
        m_metrics = Metrics{font, sizeWithAttributes(QStringLiteral("Notes:\rW"), attributes).height(),
                            sizeWithAttributes(QStringLiteral("W"), attributes).height()};
    }
    return *m_metrics;
}

QList<QRectF> BRLegendView::lineRects() const
{
    // Every text stays inside the frame, as far from its right and bottom sides as the first line is from
    // its left and top: one line each, the last (the notes) wrapped over the rest of the height.
    const QRectF inside = QRectF(rect()).adjusted(kLeft, kTop, -kLeft, -kTop);
    const Metrics& measured = metrics();
    const double step = lineStep(inside.height(), measured.notesLabelHeight, measured.lineHeight);
    QList<QRectF> rects;
    rects.reserve(std::size(kLines));
    QPointF point(kLeft, kTop);
    for (const LegendLine& line : kLines) {
        const double bottom = line.steps > 0 ? std::min(point.y() + step, inside.bottom()) : inside.bottom();
        rects << QRectF(point, QPointF(inside.right(), bottom));
        point.ry() += line.steps * step;
    }
    return rects;
}

QString BRLegendView::fittedLine(qsizetype line, const QString& text, const QSizeF& size,
                                 const TextAttributes& attributes) const
{
    // A line drawn again as it stands (most lines at every draw, the note between keystrokes elsewhere)
    // is not fitted again.
    FittedLine& fitted = m_fittedLines[line];
    const QFont font = attributes.resolvedFont();
    if (!fitted.valid || fitted.size != size || fitted.text != text || fitted.font != font) {
        fitted.fitted = fittedText(text, size, attributes);
        fitted.text = text;
        fitted.size = size;
        fitted.font = font;
        fitted.valid = true;
    }
    return fitted.fitted;
}

void BRLegendView::notesDidChange()
{
    // A hidden legend is drawn whole when it shows.
    if (!isVisible())
        return;
    findBackdrop();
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
            if (rects.at(i).adjusted(-2, -2, 2, 2).intersects(dirty)) {
                const QString fitted = fittedLine(i, (data->*line.text)(), rects.at(i).size(), attributes);
                // Drawn as drawInRect() draws: the fitted text at the rectangle's top-left.
                if (!fitted.isEmpty())
                    drawAtPoint(fitted, rects.at(i).topLeft(), attributes);
            }
        }
    }
    // A region well inside the frame (the notes, as a note is typed) leaves every pixel of it as it is.
    if (!QRectF(rect()).adjusted(2, 2, -2, -2).contains(dirty)) {
        MLGraphics::setColorGray();
        frameRect(QRectF(rect()));
    }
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

void BRLegendView::findBackdrop()
{
    if (!isVisible())
        return;
    const QPoint place = mapTo(window(), QPoint());
    if (m_backdropKnown && place == m_backdropPlace)
        return;
    m_backdrop = uniformBackdrop(*this);
    m_backdropPlace = place;
    m_backdropKnown = true;
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.has_value());
}

void BRLegendView::forgetBackdrop()
{
    m_backdropKnown = false;
    m_backdrop.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool BRLegendView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ScreenChangeInternal:
        // The colour group, the style or the place decide the colour behind.
        forgetBackdrop();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void BRLegendView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_backdrop) {
        // Nothing was painted behind the legend: it fills its place as its parents would have.
        for (const QRect& rect : event->region())
            painter.fillRect(rect, *m_backdrop);
        // A parent that moved in the window without the legend moving in it leaves the colour unsure: what
        // is behind is painted again at the next turn.
        if (mapTo(window(), QPoint()) != m_backdropPlace) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    forgetBackdrop();
                    if (QWidget* parent = parentWidget())
                        parent->update(geometry());
                },
                Qt::QueuedConnection);
        }
    }
    PainterDrawingContext context(painter);
    const QRectF dirty = event->rect();
    DrawingPass::run(this, context, [this, dirty] { drawRect(dirty); });
}
