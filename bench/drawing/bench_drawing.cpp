/*
 * Times painting into an image in memory, without a window on screen. ScoreGraph draws an
 * artificial series of scores over the inherited graph, and runPass renders it repeatedly with a
 * smooth or a zigzag curve; the legend benchmark draws text alone. The main function sets up the
 * offscreen platform and a named font before any of them runs.
 */
#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/mintleaf/MLGraphics.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/StringDrawing.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A score graph as the application draws it: a disc, a mark per examination and a gray line over them.
class ScoreGraph : public LoomworkGraphView
{
public:
    int count = 0;
    bool spiky = false;

    void drawGraph() override
    {
        LoomworkGraphView::drawGraph();
        BezierPath line;
        line.setLineWidth(1.0);
        for (int i = 0; i < count; ++i) {
            // Spreads the ages evenly from 0.1 to 19.9; with 10 points the step is 2.2. The max
            // avoids dividing by zero for a single point.
            const double age = 0.1 + 19.8 * i / std::max(1, count - 1);
            // The zigzag alternates between 1 and 24; the smooth curve stays between 2.5 and 22.5.
            const double score = spiky ? (i % 2 ? 24.0 : 1.0) : 12.5 + 10.0 * std::sin(i * 0.05);
            const QPointF p = pointForXY(age, score);
            if (i == 0)
                line.moveToPoint(p);
            else
                line.lineToPoint(p);
            // One disc per pass, at the middle point and filled before that point's mark, which
            // therefore lies on top of it.
            if (i == count / 2) {
                MLGraphics::setColorFaintBlue();
                BezierPath::bezierPathWithOvalInRect(QRectF(p.x() - 10, p.y() - 10, 20, 20)).fill();
            }
            // Set again for every mark, because the disc changes the current colour.
            MLGraphics::setColorBlack();
            plotMark(1, age, score);
        }
        Color::grayColor().set();
        // Stroked after the loop as a single path, so the line covers the marks and its points are
        // joined.
        line.stroke();
    }
};

void runPass(benchmark::State& state, bool spiky)
{
    ScoreGraph graph;
    graph.resize(456, 300);
    graph.count = static_cast<int>(state.range(0));
    graph.spiky = spiky;
    QImage image(456, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Every pass starts from the same white image, so nothing is blended over the previous
        // result.
        image.fill(Qt::white);
        // The painter ends with the loop body, before the next fill touches the image.
        QPainter painter(&image);
        graph.renderInto(painter, QRectF(0, 0, 456, 300));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScoreGraphPass(benchmark::State& state)
{
    runPass(state, false);
}
// With 0 examinations only the inherited graph is drawn, which gives the base cost to subtract
// from the others.
BENCHMARK(BM_ScoreGraphPass)->Arg(0)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every join of a zigzag from 1 to 24 points is sharper than the miter limit and is bevelled.
void BM_ScoreGraphPassSharpJoins(benchmark::State& state)
{
    runPass(state, true);
}
BENCHMARK(BM_ScoreGraphPassSharpJoins)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LegendText(benchmark::State& state)
{
    QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
    const TextAttributes attributes{Font::labelFontOfSize(9), Color::blueColor()};
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // drawAtPoint is given no painter, so the guard has to exist before the first call.
        // Declared after the painter, it is also destroyed before it.
        PainterContextGuard guard(painter);
        // The ten lines start at heights 10 to 172, 18 apart, clear of the note at 226.
        for (int line = 0; line < 10; ++line)
            drawAtPoint(QStringLiteral("Air trapping:\t2"), {10.0, 10.0 + 18.0 * line}, attributes);
        drawAtPoint(QStringLiteral("Notes:\rcough, follow up in six months"), {10.0, 226.0}, attributes);
    }
}
BENCHMARK(BM_LegendText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fixes the default font family, so that text measurements don't follow the platform's own
    // choice.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
