/*
 * Connects the two age graphs to their document: drawing and readouts fetch the data afresh
 * through graphData(), and change notices become redraws of the whole view or of one examination's
 * part. For the pointer, the age under it picks an examination, the subclass confirms the hit, and
 * the subclass's lines complete the text.
 */
#include "graphs/BRGraphView.h"

#include "frameworks/loomwork/LoomworkDocument.h"
#include "graphs/BRGraphData.h"

#include <QCoreApplication>

BRGraphView::BRGraphView(QWidget* parent) : LoomworkGraphView(parent)
{
    setXTitle(QCoreApplication::translate("BRDocument", "Age (Years)"));
    setReferenceTitle(
        QCoreApplication::translate("BRDocument", "Brasfield et al.  Pediatrics, 1979; 63(1): 24-9"));
    setMinorXInterval(1.0);
    setMinorYInterval(1.0);
}

BRGraphView::~BRGraphView() = default;

const BRGraphData* BRGraphView::graphData() const
{
    // A cross-cast: null both without a document and with one that does not implement BRGraphData,
    // so callers test the result.
    return dynamic_cast<const BRGraphData*>(owningDocument());
}

void BRGraphView::drawForOutput(QPainter& painter)
{
    LoomworkGraphView::drawForOutput(painter);
}

void BRGraphView::graphDataDidChange(unsigned changes)
{
    // SummaryChanged alone is 4, which misses the mask of 3.
    if (changes & (BRGraphData::ExaminationsChanged | BRGraphData::CurrentExaminationChanged))
        setNeedsDisplay();
}

QString BRGraphView::readoutLine(const char* labelKey, const QString& value)
{
    // The two-argument arg() substitutes in one pass, so a "%1" inside the value stays as it is.
    return QCoreApplication::translate("BRDocument", "%1: %2")
        .arg(QCoreApplication::translate("BRDocument", labelKey), value);
}

QString BRGraphView::readoutForExamination(std::int64_t i) const
{
    const BRGraphData* data = graphData();
    if (!data)
        return {};
    QStringList lines{
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Exam Date"), data->examDateTextForIndex(i)),
        readoutLine(QT_TRANSLATE_NOOP("BRDocument", "Age"), data->ageTextForIndex(i))};
    lines += readoutLines(i);
    return lines.join(u'\n');
}

QString BRGraphView::readoutForPoint(QPointF viewPoint, QPointF graphPoint) const
{
    const BRGraphData* data = graphData();
    if (!data)
        return {};
    // The one examination a click here would choose, named only while the pointer is on its mark.
    const std::int64_t i = data->examinationForAge(graphPoint.x());
    // The order matters: ageForIndex() gives 0.0 for a missing date, which would put an undated
    // examination's mark at age 0.
    if (i < 0 || i >= data->examinationCount() || !data->hasAgeForIndex(i) ||
        !isOverExamination(i, viewPoint))
        return {};
    return readoutForExamination(i);
}

void BRGraphView::examinationScoresDidChange(std::int64_t i)
{
    // Call once the data holds the new points, since an override may read the scores to choose the
    // area.
    setNeedsDisplayInRect(rectForExaminationScores(i));
}

QRectF BRGraphView::rectForExaminationScores(std::int64_t) const
{
    return rect();
}
