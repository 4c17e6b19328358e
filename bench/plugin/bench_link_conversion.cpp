// The conversion of a linked application's answer into a DICOM file, against its floor: decoding the
// same JPEG and writing as many bytes as the file holds.
#include "BenchSupport.h"
#include "platform/link/SystemLog.h"
#include "plugin/LW_Link.h"
#include "viewer/BrowserController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

struct Fixture
{
    Fixture() : jpeg(makeLargeJpeg()), browser(documents.path())
    {
        browser.createDirectories();
        incoming = documents.filePath(QStringLiteral("INCOMING.noindex"));
    }
    QByteArray jpeg;
    QTemporaryDir documents;
    BrowserController browser;
    QString incoming;
    qint64 fileSize = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void clearIncoming()
{
    QDir dir(fixture().incoming);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

void BM_AnswerToFile(benchmark::State& state)
{
    Fixture& f = fixture();
    LW_Link link;
    DistributedNotification answer;
    answer.object = QStringLiteral("OsirixLinkReturn");
    answer.userInfo = {{QStringLiteral("JPEG"), f.jpeg},
                       {QStringLiteral("Name"), QStringLiteral("Doe^Jane")},
                       {QStringLiteral("Identifier"), QStringLiteral("P-0042")},
                       {QStringLiteral("StudyDescription"), QStringLiteral("Chest PA")}};
    for (auto _ : state) {
        link.doLinkFromLW(answer);
        state.PauseTiming();
        f.fileSize = QFileInfo(QDir(f.incoming).filePath(QStringLiteral("JTD100001.dcm"))).size();
        clearIncoming();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(f.fileSize) / 1e6;
}

// durable: the file is synced to disk before it counts as written, as an atomic write of the DICOM
// object is.
void decodeAndWrite(benchmark::State& state, bool durable)
{
    Fixture& f = fixture();
    const QString path = QDir(f.incoming).filePath(QStringLiteral("floor.bin"));
    for (auto _ : state) {
        QByteArray source = f.jpeg;
        QBuffer buffer(&source);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(1024);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
        // As many bytes as the DICOM file, written from the decoded pixels.
        const qint64 bytes = qint64(image.width()) * image.height() * 3 + 1024;
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(reinterpret_cast<const char*>(image.constBits()), bytes);
        out.flush();
        if (durable)
            ::fsync(out.handle());
        out.close();
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

void BM_DecodeAndWriteFloor(benchmark::State& state)
{
    decodeAndWrite(state, false);
}

void BM_DecodeAndWriteDurableFloor(benchmark::State& state)
{
    decodeAndWrite(state, true);
}

} // namespace

BENCHMARK(BM_AnswerToFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DecodeAndWriteFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DecodeAndWriteDurableFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The conversion logs a line per image; the benchmark's output is its table.
    SystemLog::setHandler([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
