// Writing a large secondary-capture object against writing the same number of bytes plainly: the
// object's pixel data goes to the file from the caller's buffer, so the two should stay close.

#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// 24 megapixels of RGB, the size of a large camera image.
constexpr int kRows = 4000;
constexpr int kColumns = 6000;
constexpr int kSamples = 3;

const QByteArray& pixels()
{
    static const QByteArray bytes = [] {
        QByteArray b(qsizetype(kRows) * kColumns * kSamples, '\0');
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = char((i * 31) & 0xFF);
        return b;
    }();
    return bytes;
}

std::shared_ptr<DCMObject> makeObject()
{
    auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, kSamples, 1);
    object->setAttributeValues({kRows}, QStringLiteral("Rows"));
    object->setAttributeValues({kColumns}, QStringLiteral("Columns"));
    auto attribute = std::make_shared<DCMPixelDataAttribute>(
        DCMAttributeTag::tagWithName(QStringLiteral("PixelData")), QStringLiteral("OB"), pixels().size(),
        QByteArray(), QString(), DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), object.get(),
        false);
    attribute->addFrame(pixels());
    object->setAttribute(attribute);
    return object;
}

void BM_WriteObject(benchmark::State& state)
{
    QTemporaryDir dir;
    const bool atomically = state.range(0) != 0;
    const QString path = dir.filePath(QStringLiteral("JTD100001.dcm"));
    for (auto _ : state) {
        auto object = makeObject();
        if (!object->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0,
                                 atomically))
            state.SkipWithError(qPrintable(object->errorString()));
    }
    state.SetBytesProcessed(state.iterations() * pixels().size());
}
BENCHMARK(BM_WriteObject)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("atomically")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the same bytes written and synced, as the atomic write does.
void BM_WritePlainBytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(pixels());
        file.flush();
        if (state.range(0) != 0)
            ::fsync(file.handle());
    }
    state.SetBytesProcessed(state.iterations() * pixels().size());
}
BENCHMARK(BM_WritePlainBytes)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("synced")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
