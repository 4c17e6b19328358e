// The document's per-examination questions as a drawing pass asks them, on patients of many
// examinations, against ICU's own month difference; and a window synchronisation round trip.
#include "document/BRDocument.h"
#include "model/PatientRecordArchive.h"
#include "platform/core/GregorianCalendar.h"
#include "platform/widgets/DocumentController.h"

#include <QApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {

// A patient born in 2000 with one examination a week.
QByteArray patientFile(int examinations)
{
    PatientRecord patient;
    const QDateTime birth(QDate(2000, 1, 10), QTime(0, 0));
    patient.setBirthDate(Date::fromQDateTime(birth));
    patient.brRecordsArray().clear();
    for (int i = 0; i < examinations; ++i) {
        patient.addBRRecord();
        patient.brRecordsArray().last()->setExamDate(Date::fromQDateTime(birth.addDays(7 * (i + 1))));
        patient.brRecordsArray().last()->setAirTrapping(i % 5);
    }
    return PatientRecordArchive::archivedDataWithRootObject(patient);
}

void BM_AgesAndScoresOfAllExaminations(benchmark::State& state)
{
    BRDocument document;
    document.loadDataRepresentation(patientFile(static_cast<int>(state.range(0))), {});
    const std::int64_t last = document.lastExam();
    for (auto _ : state) {
        double sum = 0;
        for (std::int64_t i = 0; i <= last; ++i)
            sum += document.ageForIndex(i) + static_cast<double>(document.scoreForIndex(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AgesAndScoresOfAllExaminations)->Arg(100)->Arg(5000);

// The same ages through ICU's fieldDifference, for comparison.
void BM_AgesThroughFieldDifference(benchmark::State& state)
{
    BRDocument document;
    document.loadDataRepresentation(patientFile(static_cast<int>(state.range(0))), {});
    const PatientRecord& patient = *document.patientRecord();
    const GregorianCalendar calendar;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const BRRecordPtr& record : patient.brRecordsArray())
            sum += calendar.monthsBetween(*patient.birthDate(), *record->examDate());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AgesThroughFieldDifference)->Arg(100)->Arg(5000);

// Window to records and back, as every command and click does once.
void BM_SynchronisationRoundTrip(benchmark::State& state)
{
    DocumentController controller;
    controller.registerDocumentType(
        {QStringLiteral("Pelion Document"), QStringLiteral("BRDocument"), [] { return new BRDocument; }});
    auto* document = qobject_cast<BRDocument*>(controller.newDocument());
    if (!document) {
        state.SkipWithError("no document window");
        return;
    }
    for (auto _ : state) {
        document->synchronizeToData();
        document->synchronizeFromData();
    }
}
BENCHMARK(BM_SynchronisationRoundTrip);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
