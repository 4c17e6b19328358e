// The export's PNG encoding in process: an opaque picture of the export's size (a graph with its grid,
// labels, an anti-aliased line and marks, 1834 × 932 pixels), encoded with every core of the process free
// and with all but the calling thread's taken (one thread, as when a batch keeps the other cores busy).
// Run: taskset -c 10-13 bench_PngEncoder
#include "platform/core/CoreBudget.h"
#include "platform/widgets/PngEncoder.h"
#include "tests/support/SampleChart.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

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
    encode(state, sampleChart(QImage::Format_RGB32, Qt::white));
}
BENCHMARK(BM_EncodeExportPicture)->Unit(benchmark::kMillisecond);

void BM_EncodeExportPictureOneThread(benchmark::State& state)
{
    const QImage image = sampleChart(QImage::Format_RGB32, Qt::white);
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
