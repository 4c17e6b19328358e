// pelion-doc export measured from outside, as a user runs it: process start to exit, into a fresh folder
// each time. One document of 20 examinations; 100 such documents in one run; and one document of 1,000,
// 10,000 and 100,000 examinations (the growth with size). The bytes of the files written are reported
// as counters. Run: taskset -c 0-3 bench_Export [--benchmark_filter=...]
#include "bench/support/BenchHome.h"
#include "bench/support/BenchPatients.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* g_folder = nullptr;

// The documents of a set, made once: `count` files of n examinations each, named by their index.
QStringList documents(int count, int n)
{
    const QString setFolder = g_folder->filePath(QStringLiteral("set-%1-%2").arg(count).arg(n));
    QStringList files;
    QDir().mkpath(setFolder);
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(setFolder).filePath(QStringLiteral("patient-%1.pelion").arg(i));
        if (!QFile::exists(path))
            bench_patients::writePatientFile(path, n, QStringLiteral("P%1").arg(i));
        files << path;
    }
    return files;
}

struct Written
{
    qint64 pngBytes = 0;
    qint64 pdfBytes = 0;
    int files = 0;
};

Written sizesIn(const QString& folder)
{
    Written written;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        ++written.files;
        (info.suffix() == QLatin1String("png") ? written.pngBytes : written.pdfBytes) += info.size();
    }
    return written;
}

void runExport(benchmark::State& state, const QStringList& files)
{
    Written written;
    int run = 0;
    for (auto _ : state) {
        const QString out = g_folder->filePath(QStringLiteral("out-%1").arg(run++));
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(PELION_DOC_PROGRAM),
                      QStringList{QStringLiteral("export"), QStringLiteral("--to"), out} + files);
        const bool finished = process.waitForFinished(600000);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("pelion-doc export failed");
            return;
        }
        state.SetIterationTime(seconds);
        written = sizesIn(out);
        QDir(out).removeRecursively();
    }
    state.counters["documents"] = static_cast<double>(files.size());
    state.counters["files"] = written.files;
    state.counters["pngBytes"] = static_cast<double>(written.pngBytes);
    state.counters["pdfBytes"] = static_cast<double>(written.pdfBytes);
}

void BM_ExportOneDocument(benchmark::State& state)
{
    runExport(state, documents(1, 20));
}
BENCHMARK(BM_ExportOneDocument)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportManyDocuments(benchmark::State& state)
{
    runExport(state, documents(static_cast<int>(state.range(0)), 20));
}
BENCHMARK(BM_ExportManyDocuments)->Arg(100)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: examinations in the one document.
void BM_ExportLargeDocument(benchmark::State& state)
{
    runExport(state, documents(1, static_cast<int>(state.range(0))));
    state.counters["exams"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExportLargeDocument)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    // pelion-doc keeps Pelion's recent-documents list as it was; its settings still go to a folder of
    // the benchmark's own.
    bench_support::useHomeIn(folder.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
