// The export's PNG encoding in process: an opaque picture of the export's size (a graph with its grid,
// labels, an anti-aliased line and marks, 1834 × 932 pixels), encoded with every core of the process free
// and with all but the calling thread's taken (one thread, as when a batch keeps the other cores busy).
// Run: taskset -c 10-13 bench_PngEncoder
#include "platform/core/CoreBudget.h"
#include "platform/widgets/PngEncoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

QImage chart()
{
    QImage image(1834, 932, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 220, 220), 1));
    for (int x = 100; x < 1800; x += 85)
        painter.drawLine(x, 40, x, 860);
    for (int y = 40; y < 870; y += 41)
        painter.drawLine(100, y, 1800, y);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(100, 40, 1700, 820);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
    for (int i = 0; i <= 20; ++i)
        painter.drawText(QPointF(90 + i * 85, 900), QString::number(i));
    std::uint32_t seed = 7;
    QPointF previous;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const QPointF p(100 + i * 4.25, 100 + (seed >> 16) % 700);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 30, 30, 160));
        painter.drawEllipse(p, 6, 6);
        painter.setPen(QPen(QColor(20, 60, 200), 4));
        if (i > 0)
            painter.drawLine(previous, p);
        previous = p;
    }
    return image;
}

void encode(benchmark::State& state, const QImage& image)
{
    QByteArray png;
    for (auto _ : state) {
        if (!PngEncoder::encode(image, &png)) {
            state.SkipWithError("the image could not be encoded");
            return;
        }
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
    state.counters["cores"] = CoreBudget::cores();
}

void BM_EncodeExportPicture(benchmark::State& state)
{
    encode(state, chart());
}
BENCHMARK(BM_EncodeExportPicture)->Unit(benchmark::kMillisecond);

void BM_EncodeExportPictureOneThread(benchmark::State& state)
{
    const QImage image = chart();
    const CoreBudget::Claim others(CoreBudget::cores());
    encode(state, image);
}
BENCHMARK(BM_EncodeExportPictureOneThread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
