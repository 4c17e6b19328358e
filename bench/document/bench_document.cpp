// The document's per-examination questions as a drawing pass asks them, on patients of many
// examinations, against ICU's own month difference; and a window synchronisation round trip.
#include "document/BRDocument.h"
#include "model/PatientRecordArchive.h"
#include "platform/core/GregorianCalendar.h"
#include "platform/widgets/DocumentController.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A patient born in 2000 with one examination a week.
QByteArray patientFile(int examinations)
{
    PatientRecord patient;
    const QDateTime birth(QDate(2000, 1, 10), QTime(0, 0));
    patient.setBirthDate(Date::fromQDateTime(birth));
    // Emptied first, so the count is exactly the one asked for, whatever a new patient starts
    // with.
    patient.brRecordsArray().clear();
    for (int i = 0; i < examinations; ++i) {
        patient.addBRRecord();
        // The first examination is a week after birth, 17 January 2000, so no age is measured from
        // the birth date to itself. Calendar days are added, which keeps midnight local time
        // across clock changes.
        patient.brRecordsArray().last()->setExamDate(Date::fromQDateTime(birth.addDays(7 * (i + 1))));
        patient.brRecordsArray().last()->setAirTrapping(i % 5);
    }
    return PatientRecordArchive::archivedDataWithRootObject(patient);
}

void BM_AgesAndScoresOfAllExaminations(benchmark::State& state)
{
    BRDocument document;
    document.loadDataRepresentation(patientFile(static_cast<int>(state.range(0))), {});
    // lastExam is an index, not a count, hence the inclusive loop below; for 100 examinations it
    // runs from 0 to 99.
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
    // A reference into the document, which has to stay alive for the whole loop.
    const PatientRecord& patient = *document.patientRecord();
    const GregorianCalendar calendar;
    for (auto _ : state) {
        std::int64_t sum = 0;
        // Both dates are dereferenced unchecked; patientFile sets the birth date and every
        // examination date.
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
    // The cast gives null both when no document was made and when it is of another class.
    auto* document = qobject_cast<BRDocument*>(controller.newDocument());
    if (!document) {
        state.SkipWithError("no document window");
        return;
    }
    for (auto _ : state) {
        // The window is read first: the other order would overwrite its values with those of the
        // records before they were taken over.
        document->synchronizeToData();
        document->synchronizeFromData();
    }
}
BENCHMARK(BM_SynchronisationRoundTrip);

// Refusing a 400 KB file whose type string is 100,000 characters, as opening it in the window does: the
// file is read and refused, and the message box that would show the reason is laid out (not shown).
class LaidOutErrors : public DocumentUserInterface
{
public:
    void showError(QWidget* parent, const QString& title, const QString& message,
                   const QString& details) override
    {
        QMessageBox box(QMessageBox::Critical, title, title, QMessageBox::Ok, parent);
        box.setInformativeText(message);
        box.setDetailedText(details);
        // Forces the layout of the texts, which would otherwise wait until the box is shown and be
        // missing from the time.
        box.adjustSize();
        // Holds the latest error only; the title isn't counted.
        messageLength = message.size() + details.size();
    }
    qsizetype messageLength = 0;
};

void BM_RefuseHugeTypeString(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.pelion"));
    // The length is given explicitly: 2 bytes, the 11 letters and 3 more bytes make 16.
    QByteArray data("\x04\x0bstreamtyped\x81\xe8\x03", 16);
    const QByteArray type(100000, 'i');
    data += "\x84\x82";
    // The length goes out as four bytes, lowest first: 100,000 is 0x000186A0 and becomes A0 86 01
    // 00. With the 16 and 2 bytes before it, the type string and the filler, the file has 400,022
    // bytes.
    for (int shift = 0; shift < 32; shift += 8)
        data += char((type.size() >> shift) & 0xff);
    data += type + QByteArray(300000, '\x01');
    QFile file(path);
    // A short write counts as a failure too, since a truncated file could be refused for another
    // reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // Closing flushes the data before the controller reads the file by its path.
    file.close();
    DocumentController controller;
    auto ui = std::make_unique<LaidOutErrors>();
    // Taken before ownership moves to the controller; it stays valid for the counter at the end
    // because the controller is still in scope there.
    LaidOutErrors* errors = ui.get();
    controller.setUserInterface(std::move(ui));
    controller.registerDocumentType(
        {QStringLiteral("Pelion Document"), QStringLiteral("BRDocument"), [] { return new BRDocument; }});
    for (auto _ : state) {
        // Refusal is the expected result, so a document that opens ends the benchmark with an
        // error.
        if (controller.openDocumentWithContentsOfFile(path)) {
            state.SkipWithError("the file was opened");
            return;
        }
    }
    // A count of 0 would show that no error reached the user interface.
    state.counters["message_chars"] = static_cast<double>(errors->messageLength);
}
BENCHMARK(BM_RefuseHugeTypeString)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when the application object is constructed, so this has to
    // come first. The object in turn must exist before a benchmark creates a widget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
