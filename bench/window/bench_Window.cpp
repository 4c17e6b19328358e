// A patient window as the user has it (both graphs, the note window open) at 10, 10,000 and 100,000
// examinations: one keystroke in the note, one in the identifier field, and one score change, each from
// the key event (or the chosen item) to the painted frame, with the Score and the Contribution tab in
// front; the note's keystroke against the identifier's, typed in turns. Also the heap the window holds
// per examination. Run: bench_Window [--benchmark_filter=...]
#include "app/MainInterface.h"
#include "bench/support/BenchPatients.h"
#include "document/BRDocument.h"
#include "frameworks/loomwork/LoomworkGraphView.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/DocumentController.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <map>

namespace {

DocumentController* g_controller = nullptr;
QTemporaryDir* g_folder = nullptr;

// Counts the paint events the graph views receive, so a run shows how many it repainted per keystroke.
class PaintCounter : public QObject
{
public:
    int graphPaints = 0;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<LoomworkGraphView*>(object))
            ++graphPaints;
        return false;
    }
};
PaintCounter* g_paints = nullptr;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

BRDocument* openPatient(int n, const QString& name = QStringLiteral("patient"))
{
    const QString path = g_folder->filePath(QStringLiteral("%1-%2.pelion").arg(name).arg(n));
    if (!QFile::exists(path) && !bench_patients::writePatientFile(path, n))
        return nullptr;
    auto* document = qobject_cast<BRDocument*>(g_controller->openDocumentWithContentsOfFile(path));
    if (!document)
        return nullptr;
    document->window()->show();
    document->doInfo();
    if (!QTest::qWaitForWindowExposed(document->window()))
        return nullptr;
    settle();
    return document;
}

// One window per size, kept open for all the benchmarks.
BRDocument* patientWindow(int n)
{
    static std::map<int, BRDocument*> windows;
    BRDocument*& document = windows[n];
    if (!document)
        document = openPatient(n);
    return document;
}

void showTab(BRDocument* document, int tab)
{
    document->window()->findChild<QTabWidget*>(QStringLiteral("tabView"))->setCurrentIndex(tab);
    settle();
}

// Key event to painted frame: the key is delivered, then the event loop paints what it marked.
void typeAndPaint(QWidget* target, int i)
{
    QTest::keyClick(target, i % 2 ? Qt::Key_Backspace : Qt::Key_A);
    QCoreApplication::processEvents();
}

void report(benchmark::State& state, int paintsBefore)
{
    state.counters["exams"] = static_cast<double>(state.range(1));
    state.counters["graphPaints/iter"] =
        static_cast<double>(g_paints->graphPaints - paintsBefore) / static_cast<double>(state.iterations());
}

// Arguments: tab (0 Score, 1 Contribution), examinations.
void BM_NoteKeystroke(benchmark::State& state)
{
    BRDocument* document = patientWindow(static_cast<int>(state.range(1)));
    if (!document) {
        state.SkipWithError("no window");
        return;
    }
    showTab(document, static_cast<int>(state.range(0)));
    document->noteText->setFocus();
    const int before = g_paints->graphPaints;
    int i = 0;
    for (auto _ : state)
        typeAndPaint(document->noteText, i++);
    report(state, before);
}
BENCHMARK(BM_NoteKeystroke)->ArgsProduct({{0, 1}, {10, 10000, 100000}})->Unit(benchmark::kMillisecond);

// The limit: a keystroke in the identifier field repaints only the field until the edit is finished.
void BM_IdentifierKeystroke(benchmark::State& state)
{
    BRDocument* document = patientWindow(static_cast<int>(state.range(1)));
    if (!document) {
        state.SkipWithError("no window");
        return;
    }
    showTab(document, static_cast<int>(state.range(0)));
    auto* field = document->window()->findChild<QLineEdit*>(QStringLiteral("referenceIDField"));
    field->setFocus();
    const int before = g_paints->graphPaints;
    int i = 0;
    for (auto _ : state)
        typeAndPaint(field, i++);
    report(state, before);
}
BENCHMARK(BM_IdentifierKeystroke)->ArgsProduct({{0, 1}, {10, 10000, 100000}})->Unit(benchmark::kMillisecond);

// The two keystrokes above in turns of a few keys each, so that both see the machine alike: on a shared
// machine a core's speed changes by half again within a second, and the two benchmarks above, run one after
// the other, can each see another speed (their ratio then ranges from 1.2 to 2.2 between runs). Each is
// typed as above, the focus set in both windows once (the note's window stays the active one), so that
// nothing but the keys happens between the turns. The time is both turns; the counters give each
// keystroke's mean and the note's against the identifier's.
void BM_NoteAgainstIdentifier(benchmark::State& state)
{
    BRDocument* document = patientWindow(static_cast<int>(state.range(1)));
    if (!document) {
        state.SkipWithError("no window");
        return;
    }
    showTab(document, static_cast<int>(state.range(0)));
    QWidget* targets[] = {document->window()->findChild<QLineEdit*>(QStringLiteral("referenceIDField")),
                          document->noteText};
    for (QWidget* target : targets)
        target->setFocus();
    settle();
    // Even, so that each turn leaves the text as it found it.
    constexpr int kKeys = 20;
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state) {
        double turns = 0.0;
        for (int t = 0; t < 2; ++t) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kKeys; ++i)
                typeAndPaint(targets[t], i);
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds[t] += elapsed;
            turns += elapsed;
        }
        state.SetIterationTime(turns);
    }
    const double keys = static_cast<double>(state.iterations()) * kKeys;
    state.counters["exams"] = static_cast<double>(state.range(1));
    state.counters["identifierMs/key"] = seconds[0] * 1000.0 / keys;
    state.counters["noteMs/key"] = seconds[1] * 1000.0 / keys;
    state.counters["note/identifier"] = seconds[1] / seconds[0];
}
BENCHMARK(BM_NoteAgainstIdentifier)
    ->ArgsProduct({{0, 1}, {10, 10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A score chosen in a pop-up: the records, both graphs and the legends change; the graph in front is
// drawn again.
void BM_ScoreChange(benchmark::State& state)
{
    BRDocument* document = patientWindow(static_cast<int>(state.range(1)));
    if (!document) {
        state.SkipWithError("no window");
        return;
    }
    showTab(document, static_cast<int>(state.range(0)));
    QComboBox* popUp = document->generalSeverityPopUp;
    const int before = g_paints->graphPaints;
    int i = 0;
    for (auto _ : state) {
        const int index = (i++ % 2) ? 0 : 1;
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
        QCoreApplication::processEvents();
    }
    report(state, before);
}
BENCHMARK(BM_ScoreChange)->ArgsProduct({{0, 1}, {10, 10000, 100000}})->Unit(benchmark::kMillisecond);

// The heap a window holds: opened, both tabs painted, minus the heap before; per examination of the
// difference between a window of 100,000 and one of 10.
void BM_WindowMemory(benchmark::State& state)
{
    auto heapWith = [](int n) -> double {
        settle();
        const std::size_t before = mallinfo2().uordblks;
        // Files of their own: the windows the other benchmarks typed into stay open.
        BRDocument* document = openPatient(n, QStringLiteral("memory"));
        if (!document)
            return -1.0;
        showTab(document, 1);
        showTab(document, 0);
        const std::size_t after = mallinfo2().uordblks;
        g_controller->closeDocument(document);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        return static_cast<double>(after) - static_cast<double>(before);
    };
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small = heapWith(10);
        large = heapWith(static_cast<int>(state.range(0)));
    }
    state.counters["windowBytes10"] = small;
    state.counters["bytes/exam"] = (large - small) / static_cast<double>(state.range(0) - 10);
}
BENCHMARK(BM_WindowMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder;
    g_folder = &folder;
    PaintCounter paints;
    g_paints = &paints;
    app.installEventFilter(&paints);
    // Pelion's own start-up without its main interface: the same document type, names and translations.
    ApplicationLaunch launch(pelionApplicationDescription());
    g_controller = launch.documentController();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows stay open to the end; nothing is saved.
    for (Document* document : g_controller->documents())
        document->updateChangeCount(Document::ChangeCleared);
    return 0;
}
