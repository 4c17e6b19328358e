// One drawing pass of a patient window's two graphs and two legends into an offscreen image, for 50,
// 1,000 and 10,000 examinations, against a bare QPainter loop that draws the same lines, discs and texts
// from the same records without the drawing context, paths or document calls. Also each view on its own
// (a screen frame paints one tab: one graph and its legend) and the month count that every pass makes per
// examination, and what a pointer move costs for its readout. Run: bench_GraphDrawing
// [--benchmark_filter=...]
#include "bench/support/BenchPatients.h"
#include "document/BRDocument.h"
#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"
#include "platform/core/GregorianCalendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/StringDrawing.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

namespace {

// Borrowed from main, which sets it before any benchmark runs. It is null until then, so
// patientWith must not be called earlier.
DocumentController* g_controller = nullptr;

// A patient with n examinations (see BenchPatients.h), the last examination current, the age axis fitted.
// Made once per n.
BRDocument* patientWith(int n)
{
    // The benchmark library may call a benchmark function several times to settle its iteration
    // count, so the documents are kept for the life of the process and a size is filled only once.
    // The same document is then shared by all benchmarks that ask for that n, with whatever state
    // an earlier one left.
    static std::map<int, BRDocument*> documents;
    // The reference points into the map: a size not seen before gets a null entry here, and the
    // assignment below fills that same entry.
    BRDocument*& document = documents[n];
    if (document)
        return document;
    // The downcast holds because the one document type main registers has a factory that makes a
    // BRDocument.
    document = static_cast<BRDocument*>(g_controller->newDocument());
    bench_patients::fill(*document->patientRecord(), n);
    // The records go straight into the patient record, so the calls that depend on them come
    // afterwards. n must be at least 1; with 0 the index would be -1.
    document->setCurrentExam(n - 1);
    document->setXAxisForData();
    document->synchronizeFromData();
    return document;
}

constexpr QSize kGraphSize(700, 480);
constexpr QSize kLegendSize(240, 480);

// Called by each benchmark that uses the views, since the cached documents carry their view sizes
// from one benchmark to the next. All of them use the same two sizes, so the results can be set
// side by side.
void sizeViews(BRDocument* document)
{
    // A braced list in a range-for needs one element type, and the two graphs are different
    // classes, hence the casts to QWidget. The legends share a type and need none.
    for (QWidget* graph : {static_cast<QWidget*>(document->cummulativeGraphView),
                           static_cast<QWidget*>(document->componentGraphView)})
        graph->resize(kGraphSize);
    for (QWidget* legend : {document->cummulativeLegendView, document->componentLegendView})
        legend->resize(kLegendSize);
}

// Room for two rows, each a graph with its legend to the right: 700 + 240 = 940 pixels wide and 2
// × 480 = 960 high.
QImage targetImage()
{
    return QImage(kGraphSize.width() + kLegendSize.width(), 2 * kGraphSize.height(),
                  QImage::Format_ARGB32_Premultiplied);
}

// The program's own drawing: the views' drawing passes, exactly as export and printing run them.
void BM_DrawingPass(benchmark::State& state)
{
    BRDocument* document = patientWith(static_cast<int>(state.range(0)));
    sizeViews(document);
    QImage image = targetImage();
    for (auto _ : state) {
        // Clearing the image is inside the measured time here and in BM_BareQPainter alike, so it
        // does not tilt the comparison.
        image.fill(Qt::white);
        QPainter painter(&image);
        const std::pair<LoomworkPrintable*, QPoint> views[] = {
            {document->cummulativeGraphView, QPoint(0, 0)},
            {document->cummulativeLegendView, QPoint(kGraphSize.width(), 0)},
            {document->componentGraphView, QPoint(0, kGraphSize.height())},
            {document->componentLegendView, QPoint(kGraphSize.width(), kGraphSize.height())},
        };
        for (const auto& [view, origin] : views) {
            // Each origin is measured from the image's corner. Without save and restore the
            // translations would add up, and the contribution graph would land at (700, 480)
            // instead of (0, 480). It also keeps one view's pens and fonts from reaching the next.
            painter.save();
            painter.translate(origin);
            view->drawForOutput(painter);
            painter.restore();
        }
        // Ending the painter inside the loop counts any work it still holds back, and completes
        // the picture before its bits are handed to DoNotOptimize.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["exams"] = static_cast<double>(state.range(0));
    // Counts examinations as items, so the items-per-second column can be compared between sizes
    // and with BM_BareQPainter.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each view's share of the pass: 0 total score graph, 1 its legend, 2 contribution graph, 3 its legend.
void BM_OneView(benchmark::State& state)
{
    BRDocument* document = patientWith(static_cast<int>(state.range(1)));
    sizeViews(document);
    QImage image = targetImage();
    LoomworkPrintable* const views[] = {document->cummulativeGraphView, document->cummulativeLegendView,
                                        document->componentGraphView, document->componentLegendView};
    // The first argument is used directly as an index, so the registration below may pass only 0
    // to 3.
    LoomworkPrintable* view = views[state.range(0)];
    for (auto _ : state) {
        // The picture is not cleared and the view is drawn at the origin, so the time is the
        // view's own drawing plus opening and closing a painter.
        QPainter painter(&image);
        view->drawForOutput(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
// Every view is paired with every size: 4 × 2 = 8 runs.
BENCHMARK(BM_OneView)->ArgsProduct({{0, 1, 2, 3}, {1000, 10000}})->Unit(benchmark::kMillisecond);

// A graph as a PNG export at twice the size draws it: 0 total score graph, 2 contribution graph.
void BM_OneGraphAt2x(benchmark::State& state)
{
    BRDocument* document = patientWith(static_cast<int>(state.range(1)));
    sizeViews(document);
    QImage image(kGraphSize * 2, QImage::Format_RGB32);
    // The two graph pointers have different types, so both branches are cast to the common base to
    // give the conditional one type.
    LoomworkPrintable* view = state.range(0) == 0
                                  ? static_cast<LoomworkPrintable*>(document->cummulativeGraphView)
                                  : static_cast<LoomworkPrintable*>(document->componentGraphView);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // The view keeps its 700 × 480 layout and coordinates; the scale spreads them over the
        // 1400 × 960 pixels.
        painter.scale(2.0, 2.0);
        view->drawForOutput(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OneGraphAt2x)->ArgsProduct({{0, 2}, {1000, 10000}})->Unit(benchmark::kMillisecond);

// The same picture drawn straight on QPainter: the frame's lines and labels, the discs, marks and line,
// the bands and segments, and the legends' texts and frames, from the same records.
void BM_BareQPainter(benchmark::State& state)
{
    BRDocument* document = patientWith(static_cast<int>(state.range(0)));
    sizeViews(document);
    // The axis ranges are read once from the total score graph and serve both bare graphs.
    const BRGraphView* graph = document->cummulativeGraphView;
    const double minX = graph->minX();
    const double maxX = graph->maxX();
    const double minY = graph->minY();
    const double maxY = graph->maxY();
    const QRectF area = LoomworkGraphView::plotAreaForSize(QSizeF(kGraphSize));
    // Maps age and score to pixels. y is turned over because image rows grow downwards: minY falls
    // on the bottom edge and maxY on the top. On a range of 0 to 25, a score of 5 lies a fifth of
    // the height above the bottom. Neither range may be empty, or the division is by zero.
    auto map = [&](double x, double y) {
        return QPointF(area.left() + (x - minX) / (maxX - minX) * area.width(),
                       area.bottom() - (y - minY) / (maxY - minY) * area.height());
    };
    const QStringList titles{graph->xTitle(), graph->yTitle(), graph->referenceTitle()};
    const QFont labelFont = Font::labelFontOfSize(9);
    const QFont titleFont = Font::labelFontOfSize(11);
    const QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
    const Date birth = *document->patientRecord()->birthDate();
    const std::int64_t current = document->currentExam();
    // Taken from the contribution view's own rule so that the bars match, then cut to whole
    // pixels. It is worked out before the loop and is not part of the measured time.
    const int barWidth = static_cast<int>(BRContributionGraphView::barWidthForRange(minX, maxX));
    QImage image = targetImage();

    auto frame = [&](QPainter& painter) {
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPolyline(QPolygonF{area.topLeft(), area.bottomLeft(), area.bottomRight()});
        painter.setFont(labelFont);
        // Ticks start at the first whole number not below the minimum: from 2.3 they stand at 3,
        // 4, 5 and so on. Steps of 1.0 between whole numbers are exact in a double, so the fmod
        // test for a label at every fifth tick can compare with zero directly.
        for (double x = std::ceil(minX); x <= maxX; x += 1.0) {
            const QPointF p = map(x, minY);
            painter.drawLine(p, p + QPointF(0, 3));
            if (std::fmod(x, 5.0) == 0.0)
                painter.drawText(p + QPointF(-4, 14), QString::number(x));
        }
        for (double y = std::ceil(minY); y <= maxY; y += 1.0) {
            const QPointF p = map(minX, y);
            painter.drawLine(p, p - QPointF(3, 0));
            if (std::fmod(y, 5.0) == 0.0)
                painter.drawText(p + QPointF(-20, 3), QString::number(y));
        }
        painter.setFont(titleFont);
        painter.drawText(QPointF(area.center().x(), area.bottom() + 30), titles.at(0));
        painter.drawText(QPointF(4, 18), titles.at(1));
        painter.drawText(QPointF(area.right() - 200, 18), titles.at(2));
    };
    auto legend = [&](QPainter& painter, bool coloured) {
        painter.setFont(labelFont);
        painter.setPen(Qt::black);
        const QStringList lines{document->patientIDString(),
                                document->birthDateString(),
                                document->examDateString(),
                                document->ageString(),
                                document->airTrappingString(),
                                document->linearMarkingsString(),
                                document->nodularCysticString(),
                                document->largeLesionsString(),
                                document->generalSeverityString(),
                                document->totalScoreString(),
                                document->notesString()};
        // One entry for each text above, matched by index. These are the tops of the lines;
        // drawText wants a baseline, hence the 9 added below.
        const double ys[] = {10, 28, 46, 64, 100, 118, 136, 154, 172, 190, 226};
        const QColor colours[] = {Qt::blue, QColor(255, 128, 0), QColor(128, 0, 128), Qt::green, Qt::red,
                                  Qt::black};
        for (int i = 0; i < 11; ++i) {
            if (coloured && i >= 4 && i <= 9)
                painter.setPen(colours[i - 4]);
            painter.drawText(QPointF(10, ys[i] + 9), lines.at(i));
        }
        painter.setPen(Qt::gray);
        // With a pen one pixel wide, the half-pixel offset puts the frame on pixel centres: it
        // runs from 0.5 to 239.5 across and stays within the legend's 240 pixels.
        painter.drawRect(QRectF(0.5, 0.5, kLegendSize.width() - 1, kLegendSize.height() - 1));
    };

    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);

        // Total score graph.
        frame(painter);
        QPolygonF line;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const BRRecord& r = *records.at(i);
            // Whole months divided by 12.0, so the fraction survives: 30 months give 2.5 years.
            const double age =
                static_cast<double>(GregorianCalendar::wholeMonthsBetween(birth, *r.examDate())) / 12.0;
            // The total counts down from 25. The generated scores reach at most 4 + 4 + 4 + 5 + 5
            // = 22, so the points lie between 3 and 25.
            const double score =
                static_cast<double>(25 - r.airTrapping() - r.linearMarkings() - r.nodularCystic() -
                                    r.largeLesions() - r.generalSeverity());
            const QPointF p = map(age, score);
            line << p;
            painter.setPen(Qt::NoPen);
            // The current examination's disc goes first so that its own small black mark stays
            // visible on top.
            if (i == current) {
                painter.setBrush(MLGraphics::faintBlueColor().toQColor());
                painter.drawEllipse(p, 10, 10);
            }
            painter.setBrush(Qt::black);
            painter.drawEllipse(p, 2.5, 2.5);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::gray, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        // The points were gathered while the marks were drawn, so the line comes last and lies
        // over them.
        painter.drawPolyline(line);
        painter.save();
        painter.translate(kGraphSize.width(), 0);
        legend(painter, false);
        painter.restore();

        // Contribution graph.
        painter.save();
        painter.translate(0, kGraphSize.height());
        frame(painter);
        // Bottom segment first, in the order of tops below. The legend lists the same scores the
        // other way round, so its colours are these reversed; change both together.
        const QColor segmentColours[] = {Qt::red, Qt::green, QColor(128, 0, 128), QColor(255, 128, 0),
                                         Qt::blue};
        for (qsizetype i = 0; i < records.size(); ++i) {
            const BRRecord& r = *records.at(i);
            const double age =
                static_cast<double>(GregorianCalendar::wholeMonthsBetween(birth, *r.examDate())) / 12.0;
            if (i == current) {
                // The band spans the whole height and is 10 pixels wider than the bar, leaving 5
                // showing on each side. It must be drawn before this examination's segments, or it
                // would cover them.
                painter.setPen(
                    QPen(MLGraphics::faintGrayColor().toQColor(), barWidth + 10, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(map(age, minY), map(age, maxY));
            }
            // Running sums, each the upper end of one segment: scores of 2, 1, 0, 3 and 1 from
            // general severity upwards give 2, 3, 3, 6 and 7.
            const std::int64_t tops[] = {r.generalSeverity(), r.generalSeverity() + r.largeLesions(),
                                         r.generalSeverity() + r.largeLesions() + r.nodularCystic(),
                                         r.generalSeverity() + r.largeLesions() + r.nodularCystic() +
                                             r.linearMarkings(),
                                         r.generalSeverity() + r.largeLesions() + r.nodularCystic() +
                                             r.linearMarkings() + r.airTrapping()};
            QPointF start = map(age, 0.1);
            for (int k = 0; k < 5; ++k) {
                const QPointF end = map(age, static_cast<double>(tops[k]));
                painter.setPen(QPen(segmentColours[k], barWidth, Qt::SolidLine, Qt::FlatCap));
                // A score of 0 above the first segment repeats the previous top, as the second 3
                // in 2, 3, 3, and draws nothing.
                if (start != end)
                    painter.drawLine(start, end);
                start = end;
            }
        }
        // Added to the translation already in force, (0, 480), this moves to (700, 480), the lower
        // legend's corner. The restore after the legend undoes both.
        painter.translate(kGraphSize.width(), 0);
        legend(painter, true);
        painter.restore();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["exams"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The month count that each pass makes once per examination and graph.
void BM_AgeForIndex(benchmark::State& state)
{
    BRDocument* document = patientWith(static_cast<int>(state.range(0)));
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        // The sum gives the results a use, so the compiler cannot drop the calls.
        double sum = 0.0;
        for (std::int64_t i = 0; i < n; ++i)
            sum += document->ageForIndex(i);
        benchmark::DoNotOptimize(sum);
    }
    // Each iteration makes n calls, so the item rate is per call and not per pass.
    state.SetItemsProcessed(state.iterations() * n);
}

// One pointer move over a graph: the examination a click there would choose (the rule looks at every
// examination) and the text of its readout. A move draws nothing; compare with BM_OneView.
void BM_PointerReadout(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    BRDocument* document = patientWith(static_cast<int>(n));
    sizeViews(document);
    // The age of the middle examination, found before timing starts, so an examination exists at
    // exactly this age. With 10,000 spread over 20 years about 42 fall in each month, so the index
    // found need not be n / 2.
    const double age = document->ageForIndex(n / 2);
    for (auto _ : state) {
        const std::int64_t i = document->examinationForAge(age);
        benchmark::DoNotOptimize(document->componentGraphView->readoutForExamination(i));
    }
}

// This and BM_BareQPainter take the same sizes so that their rows pair up.
BENCHMARK(BM_DrawingPass)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQPainter)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgeForIndex)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerReadout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable must be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sends QStandardPaths to its test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("DataFile Extension"), QStringLiteral("pelion")}});
    // Declared after the application object and so destroyed before it. It stays alive through the
    // whole run, as g_controller needs.
    DocumentController controller;
    controller.registerDocumentType(
        {QStringLiteral("Pelion Document"), QStringLiteral("BRDocument"), [] { return new BRDocument; }});
    g_controller = &controller;

    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left over, such as a mistyped flag, ends
    // the program before measuring starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
