/*
 * Draws each patient's scores against age as one line, with severity bands behind the lines and a
 * legend over them when these are switched on. The summaries and bands are not copied: each
 * drawing reads them from the model, and the view itself keeps only the selected file paths and
 * the band switch. A change in the model refits the age axis at once and asks for a redraw. The
 * drawing order is what decides which part covers which.
 */
#include "clinic/CohortGraphView.h"

#include "cohort/ClinicModel.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "model/BRScoring.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/StringDrawing.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// Looks the text up under the window's translation context, so these strings must be listed there
// to be translated.
QString localized(const char* text)
{
    return QCoreApplication::translate("ClinicWindow", text);
}

constexpr double kLabelGap = 4.0;
constexpr double kLegendInset = 6.0;
constexpr double kSwatchSize = 8.0;

// Both ends belong to the band. 10 to 14 reads "10–14" and 7 to 7 just "7"; with no lower end, a
// highest score of 9 reads "below 10", hence the added one.
QString bandRange(const SeverityBand& band)
{
    if (band.lowest && band.highest)
        return *band.lowest == *band.highest
                   ? QString::number(*band.lowest)
                   : QStringLiteral("%1\u2013%2").arg(*band.lowest).arg(*band.highest);
    if (band.lowest)
        return localized("%1 and above").arg(*band.lowest);
    if (band.highest)
        return localized("below %1").arg(*band.highest + 1);
    return localized("any score");
}

} // namespace

CohortGraphView::CohortGraphView(QWidget* parent) : LoomworkGraphView(parent)
{
    // The titles and reference of the patient's score graph.
    setXTitle(QCoreApplication::translate("BRDocument", "Age (Years)"));
    setYTitle(QStringLiteral("Score"));
    setReferenceTitle(
        QCoreApplication::translate("BRDocument", "Brasfield et al.  Pediatrics, 1979; 63(1): 24-9"));
    setMinorXInterval(1.0);
    setMinorYInterval(1.0);
}

CohortGraphView::~CohortGraphView() = default;

void CohortGraphView::setModel(ClinicModel* model)
{
    // Removes the old model's connections to this view; otherwise its changes would go on
    // refitting the axis for a model no longer shown.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model) {
        // The picture is drawn again at the next paint only, however many batches of rows came first.
        auto changed = [this] {
            fitAgeAxis();
            setNeedsDisplay();
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
    }
    // Also reached with a null model, which puts the axis back to its default range.
    fitAgeAxis();
    setNeedsDisplay();
}

// Kept as a set because drawGraph looks up every summary in it, in both of its passes. A path
// without a summary has no effect.
void CohortGraphView::setSelectedFiles(const QStringList& files)
{
    m_selected = QSet<QString>(files.cbegin(), files.cend());
    setNeedsDisplay();
}

void CohortGraphView::setBandsShown(bool shown)
{
    m_bandsShown = shown;
    setNeedsDisplay();
}

// Relies on each series being in order of age, as it reads only the first and last points. Series
// from 2.5 to 9 and from 4 to 15 years give 2.5 as the youngest age and 15 as the oldest.
// Summaries without examinations are passed over.
void CohortGraphView::fitAgeAxis()
{
    std::optional<double> youngest;
    std::optional<double> oldest;
    if (m_model) {
        for (const PatientSummary& summary : m_model->summaries()) {
            if (summary.series.isEmpty())
                continue;
            const double first = summary.series.constFirst().age;
            const double last = summary.series.constLast().age;
            youngest = youngest ? std::min(*youngest, first) : first;
            oldest = oldest ? std::max(*oldest, last) : last;
        }
    }
    setMinX(youngest ? BRScoring::xAxisLowerBound(*youngest) : kDefaultMinX);
    // The upper bound can be missing even when there is an oldest age, and the default maximum
    // then applies.
    const std::optional<double> upper = oldest ? BRScoring::xAxisUpperBound(*oldest) : std::nullopt;
    setMaxX(upper ? *upper : kDefaultMaxX);
}

// The index is the band's place in the list, and the bands and the legend pass the same one, so
// their colours agree. A fifth band and those after it share the faint gray.
Color CohortGraphView::bandColor(qsizetype index)
{
    static constexpr Color kColors[] = {
        {0.86, 0.95, 0.86}, // pale green
        {0.98, 0.96, 0.80}, // pale yellow
        {0.99, 0.89, 0.78}, // pale orange
        {0.98, 0.82, 0.82}, // pale red
    };
    constexpr qsizetype count = sizeof kColors / sizeof kColors[0];
    return index < count ? kColors[index] : MLGraphics::faintGrayColor();
}

void CohortGraphView::drawBands(const QList<SeverityBand>& bands)
{
    // Ordered here so that the clipping below also holds for an axis whose minimum is above its
    // maximum.
    const double bottom = std::min(minY(), maxY());
    const double top = std::max(minY(), maxY());
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const SeverityBand& band = bands.at(i);
        // Whole scores: a band covers half a point either side of its ends.
        const double low = band.lowest ? std::max(bottom, double(*band.lowest) - 0.5) : bottom;
        const double high = band.highest ? std::min(top, double(*band.highest) + 0.5) : top;
        // A band wholly outside the axis ends up with its high at or below its low after the
        // clipping and is not drawn.
        if (!(high > low))
            continue;
        const QPointF a = pointForXY(minX(), high);
        const QPointF b = pointForXY(maxX(), low);
        bandColor(i).set();
        // Normalized because the two corners may come in either order, which would give a negative
        // width or height.
        BezierPath::bezierPathWithRect(QRectF(a, b).normalized()).fill();
    }
}

void CohortGraphView::drawBandLegend(const QList<SeverityBand>& bands)
{
    const TextAttributes text{Font::labelFontOfSize(9), Color::blackColor()};
    const QString caption = localized("Severity bands: one centre's published convention");
    QStringList lines;
    for (const SeverityBand& band : bands)
        lines << QStringLiteral("%1 (%2)").arg(band.label, bandRange(band));
    double width = sizeWithAttributes(caption, text).width();
    double lineHeight = sizeWithAttributes(caption, text).height();
    for (const QString& line : std::as_const(lines))
        width = std::max(width, kSwatchSize + kLabelGap + sizeWithAttributes(line, text).width());
    const QRectF area = plotArea();
    // One line for the caption besides those of the bands: four bands at a line height of 11 make
    // 55, plus 12 for the insets, so 67.
    const double height = lineHeight * (lines.size() + 1) + 2 * kLegendInset;
    // The box is two insets wider than its text, so starting three insets back leaves one inset
    // free between it and the plot's right edge.
    const QRectF box(area.right() - width - 3 * kLegendInset, area.top() + kLegendInset,
                     width + 2 * kLegendInset, height);
    Color::whiteColor().set();
    BezierPath::bezierPathWithRect(box).fill();
    MLGraphics::setColorGray();
    BezierPath frame = BezierPath::bezierPathWithRect(box);
    frame.setLineWidth(0.5);
    frame.stroke();
    double y = box.top() + kLegendInset;
    drawAtPoint(caption, QPointF(box.left() + kLegendInset, y), text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        y += lineHeight;
        // Centres the swatch in its line: with a line height of 11 it starts 1.5 below the line's
        // top.
        const QRectF swatch(box.left() + kLegendInset, y + (lineHeight - kSwatchSize) / 2, kSwatchSize,
                            kSwatchSize);
        bandColor(i).set();
        BezierPath::bezierPathWithRect(swatch).fill();
        MLGraphics::setColorGray();
        BezierPath edge = BezierPath::bezierPathWithRect(swatch);
        edge.setLineWidth(0.5);
        edge.stroke();
        drawAtPoint(lines.at(i), QPointF(swatch.right() + kLabelGap, y), text);
    }
}

void CohortGraphView::drawGraph()
{
    LoomworkGraphView::drawGraph();
    if (!m_model)
        return;
    const QList<SeverityBand>& bands = m_model->severityBands();
    if (m_bandsShown)
        drawBands(bands);

    // The selected lines last, so that they lie over the others.
    const QList<PatientSummary>& summaries = m_model->summaries();
    for (const bool selected : {false, true}) {
        for (const PatientSummary& summary : summaries) {
            // Each summary is drawn in just one of the two passes, the one that matches whether
            // its path is selected.
            if (summary.series.isEmpty() || m_selected.contains(summary.filePath) != selected)
                continue;
            BezierPath line;
            line.setLineWidth(selected ? kSelectedLineWidth : kLineWidth);
            for (const ScorePoint& point : summary.series) {
                const QPointF p = pointForXY(point.age, static_cast<double>(point.score));
                if (line.isEmpty())
                    line.moveToPoint(p);
                else
                    line.lineToPoint(p);
            }
            if (selected)
                MLGraphics::setColorBlack();
            else
                MLGraphics::setColorGray();
            line.stroke();
            // A single examination has no line to show it: its mark stands in.
            if (selected || summary.series.size() == 1) {
                for (const ScorePoint& point : summary.series)
                    plotMark(1, point.age, static_cast<double>(point.score));
            }
            if (selected) {
                const ScorePoint& last = summary.series.constLast();
                const QPointF end = pointForXY(last.age, static_cast<double>(last.score));
                const TextAttributes text{Font::labelFontOfSize(9), Color::blackColor()};
                // A patient without an identifier gets an empty label, while the line and marks
                // are still drawn.
                const QString label = summary.identifier.value_or(QString());
                const QSizeF size = sizeWithAttributes(label, text);
                drawAtPoint(label, QPointF(end.x() + kLabelGap, end.y() - size.height() / 2), text);
            }
        }
    }
    // Drawn last so that its white box covers the lines beneath it. With no bands the box would
    // hold only the caption, so it is left out.
    if (m_bandsShown && !bands.isEmpty())
        drawBandLegend(bands);
}

void CohortGraphView::drawForOutput(QPainter& painter)
{
    LoomworkGraphView::drawForOutput(painter);
}
