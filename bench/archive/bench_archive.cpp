// Throughput of the document file: writing and reading patients of 1,000, 10,000 and 100,000
// examinations, and walking the same stream generically as the dump tool does.
#include "model/PatientRecordArchive.h"
#include "platform/core/Unarchiver.h"

#include <benchmark/benchmark.h>

namespace {

// Examinations as a real document holds them: a short note, a date with a time of day (the 8-byte real
// form), categories of a few points.
std::shared_ptr<PatientRecord> makePatient(int examinations)
{
    auto patient = std::make_shared<PatientRecord>(PatientRecord::Blank{});
    patient->setReferenceString(QStringLiteral("AB123-4567"));
    patient->setBirthDate(Date(6307200.0));
    for (int i = 0; i < examinations; ++i) {
        auto r = std::make_shared<BRRecord>(BRRecord::Blank{});
        r->setNote(QStringLiteral("Follow-up %1, mild changes").arg(i));
        // Examinations lie a day and a quarter second apart. The extra 0.123 keeps the value
        // fractional for every i: at i = 4 the quarters add up to a whole second, and without it
        // that date would be an integer.
        r->setExamDate(Date(63849600.0 + i * 86400.25 + 0.123));
        // The five values are shifted against one another, so one record mixes low and high ones:
        // i = 0 gives 0, 1, 2, 3, 4. The first three stay within 0 to 4, the last two within 0 to
        // 5.
        r->setAirTrapping(i % 5);
        r->setLinearMarkings((i + 1) % 5);
        r->setNodularCystic((i + 2) % 5);
        r->setLargeLesions((i + 3) % 6);
        r->setGeneralSeverity((i + 4) % 6);
        patient->brRecordsArray().append(std::move(r));
    }
    return patient;
}

void BM_Write(benchmark::State& state)
{
    // Built before the loop, so only the archiving is timed.
    const auto patient = makePatient(static_cast<int>(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = PatientRecordArchive::archivedDataWithRootObject(*patient);
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_Read(benchmark::State& state)
{
    // The patient is a temporary that is gone after this statement; the loop needs only its bytes.
    const QByteArray data =
        PatientRecordArchive::archivedDataWithRootObject(*makePatient(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // The patient is released at the end of the loop body, so the time includes freeing its
        // records.
        const auto patient = PatientRecordArchive::unarchiveObjectWithData(data);
        benchmark::DoNotOptimize(patient.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}

void BM_Walk(benchmark::State& state)
{
    const QByteArray data =
        PatientRecordArchive::archivedDataWithRootObject(*makePatient(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // A walk consumes the stream to its end, so every iteration starts a new Unarchiver on the
        // same bytes.
        Unarchiver walker(data);
        const auto groups = walker.decodeRemainingGroups();
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}

} // namespace

BENCHMARK(BM_Write)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
