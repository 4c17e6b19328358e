// Reading 1,000 documents of 20 examinations each (written by pelion-doc from-json) into the clinic window,
// as a user sees it: the real window on screen (offscreen platform), its table shown and painting while the
// rows arrive, listing and reading on a thread pool of 1 thread and of all cores, with and without watching
// the folder afterwards. While it runs, a 1 ms timer on the GUI thread measures how long its event loop
// is kept from running: gui_max_ms is the longest gap between two ticks (one frame is 16 ms), load_ms the
// longest time from asking for the folder until the last rows are painted (the benchmark's time is the
// mean), and slowest_event_ms the longest single event the GUI thread handled (named on standard error).
#include "clinic/ClinicWindow.h"
#include "cohort/ClinicFolder.h"
#include "platform/core/LocalTimeZone.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kDocuments = 1000;
constexpr int kExaminations = 20;

QString g_folder;

// The application object that times every event it delivers, to name what kept the loop longest.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (ms > slowest) {
            slowest = ms;
            slowestWhat = name + " event " + QByteArray::number(type);
        }
        return result;
    }
    double slowest = 0.0;
    QByteArray slowestWhat;
};
std::map<int, double> g_seconds; // threads → seconds per read

QByteArray patientJson(int n)
{
    QStringList exams;
    for (int i = 0; i < kExaminations; ++i) {
        exams << QStringLiteral(
                     R"({"note": "follow-up %1", "examDate": "%2-0%3-15T10:00:00Z", "airTrapping": %4,
            "linearMarkings": %5, "nodularCystic": 1, "largeLesions": 0, "generalSeverity": %6})")
                     .arg(i)
                     .arg(2001 + i)
                     .arg(1 + n % 9)
                     .arg(i % 5)
                     .arg((i + n) % 4)
                     .arg(n % 3);
    }
    return QStringLiteral(
               R"({"referenceString": "CF-%1", "birthDate": "2000-%2-10T08:00:00Z", "examinations": [%3]})")
        .arg(n, 4, 10, QLatin1Char('0'))
        .arg(1 + n % 12, 2, 10, QLatin1Char('0'))
        .arg(exams.join(QLatin1Char(',')))
        .toUtf8();
}

// The documents, made once with pelion-doc from-json, several at a time.
bool makeClinic(const QString& folder)
{
    QDir().mkpath(folder);
    QList<std::pair<QProcess*, QString>> running;
    for (int n = 0; n < kDocuments; ++n) {
        const QString sub = QStringLiteral("%1/ward-%2").arg(folder).arg(n % 10);
        QDir().mkpath(sub);
        const QString json = QStringLiteral("%1/p%2.json").arg(sub).arg(n);
        const QString document = QStringLiteral("%1/p%2.pelion").arg(sub).arg(n);
        if (QFileInfo::exists(document))
            continue;
        QFile file(json);
        if (!file.open(QIODevice::WriteOnly) || file.write(patientJson(n)) < 0)
            return false;
        file.close();
        auto* process = new QProcess;
        process->start(QStringLiteral(PELION_DOC_PROGRAM), {QStringLiteral("from-json"), json, document});
        running.append({process, json});
        if (running.size() >= 8 || n == kDocuments - 1) {
            for (const auto& [p, input] : running) {
                const bool ok = p->waitForFinished(60000) && p->exitCode() == 0;
                delete p;
                QFile::remove(input);
                if (!ok)
                    return false;
            }
            running.clear();
        }
    }
    return true;
}

void BM_ReadClinicFolder(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const bool watching = state.range(1) != 0;
    auto* timing = static_cast<TimingApplication*>(QCoreApplication::instance());
    double worstGap = 0.0;
    double slowestLoad = 0.0;
    double worstEvent = 0.0;
    QByteArray worstWhat;
    qint64 rows = 0;
    QTemporaryDir empty;
    for (auto _ : state) {
        // The window opens on an empty folder and is on screen, painted, before the clinic is asked for:
        // its first paint (fonts, backing store) is the same with or without documents.
        ClinicWindow window(empty.path(), QStringLiteral("pelion"));
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.clinicFolder()->setWatching(watching);
        // The window's own reading pool, as many threads as asked for.
        window.clinicFolder()->threadPool()->setMaxThreadCount(threads);
        window.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (window.tabView()->currentWidget() != window.tableView() || !window.tableView()->isVisible()) {
            state.SkipWithError("the table is not shown");
            break;
        }
        timing->slowest = 0.0;

        ClinicFolder* folder = window.clinicFolder();
        QEventLoop loop;
        QObject::connect(folder, &ClinicFolder::loadingFinished, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        double gap = 0.0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gap = std::max(gap, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        // The tick runs first, so that the open call itself is measured too.
        ticker.start();
        sinceTick.start();
        QTimer::singleShot(0, folder, [&] { folder->open(g_folder, QStringLiteral("pelion")); });
        QElapsedTimer elapsed;
        elapsed.start();
        loop.exec();
        // The table's own repaint after the last rows belongs to the run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        ticker.stop();
        state.SetIterationTime(seconds);
        slowestLoad = std::max(slowestLoad, seconds);
        worstGap = std::max({worstGap, gap, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6});
        if (timing->slowest > worstEvent) {
            worstEvent = timing->slowest;
            worstWhat = timing->slowestWhat;
        }
        rows = folder->model()->rowCount();
        if (!watching)
            g_seconds[threads] = g_seconds.count(threads) ? std::min(g_seconds[threads], seconds) : seconds;
    }
    state.counters["documents"] = static_cast<double>(rows);
    state.counters["gui_max_ms"] = worstGap;
    state.counters["load_ms"] = slowestLoad * 1000.0;
    state.counters["slowest_event_ms"] = worstEvent;
    // What took the GUI thread longest, for the figures' notes (77 is a widget's repaint).
    std::fprintf(stderr, "slowest event %.1f ms: %s\n", worstEvent, worstWhat.constData());
    state.SetItemsProcessed(state.iterations() * rows);
}

void threadArguments(benchmark::internal::Benchmark* b)
{
    const int cores = QThread::idealThreadCount();
    for (const int watching : {0, 1}) {
        b->Args({1, watching});
        if (cores > 1)
            b->Args({cores, watching});
    }
}
BENCHMARK(BM_ReadClinicFolder)
    ->Apply(threadArguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The time zone as the program's start-up names it.
    LocalTimeZone::fixForThisProcess();
    TimingApplication app(argc, argv);
    // The severity bands come from the user's settings: never the real ones.
    QStandardPaths::setTestModeEnabled(true);
    // The documents stay in the build folder between runs (they take a while to write).
    g_folder = QCoreApplication::applicationDirPath() + QStringLiteral("/clinic-1000");
    if (!makeClinic(g_folder)) {
        std::fprintf(stderr, "could not write the documents with %s\n", PELION_DOC_PROGRAM);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int cores = QThread::idealThreadCount();
    if (g_seconds.count(1) && g_seconds.count(cores) && cores > 1) {
        std::printf("1 thread %.0f ms, %d threads %.0f ms: %.2f times as fast\n", g_seconds[1] * 1000, cores,
                    g_seconds[cores] * 1000, g_seconds[1] / g_seconds[cores]);
    }
    return 0;
}
