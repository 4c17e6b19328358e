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
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

constexpr int kDocuments = 1000;
constexpr int kExaminations = 20;

QString g_folder;

// The application object that times every event it delivers, to name what kept the loop longest, and
// keeps the latest outermost events, to tell what filled the longest gap between two ticks.
class TimingApplication : public QApplication
{
public:
    struct Span
    {
        qint64 start = 0; // ns on clock
        qint64 end = 0;
        QByteArray what;
    };

    TimingApplication(int& argc, char** argv) : QApplication(argc, argv) { clock.start(); }
    ~TimingApplication() override
    {
        if (m_schedStat >= 0)
            ::close(m_schedStat);
    }
    bool notify(QObject* receiver, QEvent* event) override
    {
        const qint64 start = clock.nsecsElapsed();
        const qint64 cpuStart = depth == 0 ? threadCpuNs() : 0;
        const qint64 waitStart = depth == 0 ? runQueueNs() : 0;
        const int type = event->type();
        // Named objects (the clinic's timers) by name as well.
        QByteArray name = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            name += " " + receiver->objectName().toUtf8();
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const qint64 end = clock.nsecsElapsed();
        const double ms = static_cast<double>(end - start) / 1e6;
        if (ms > slowest) {
            slowest = ms;
            // The thread's own processor time in it: the rest it spent waiting (for a core, a lock, or
            // the raster painter's helper threads).
            QByteArray where;
            if (depth == 0) {
                const double onCore = static_cast<double>(threadCpuNs() - cpuStart) / 1e6;
                const double waiting = static_cast<double>(runQueueNs() - waitStart) / 1e6;
                where = ", on a core " + QByteArray::number(onCore, 'f', 1) + " ms, waiting for one " +
                        QByteArray::number(waiting, 'f', 1) + " ms";
            }
            slowestWhat = name + " event " + QByteArray::number(type) + where;
        }
        // Events over 0.1 ms only: the ticks themselves and other trifles would crowd them out.
        if (depth == 0 && end - start > 100000) {
            recent.push_back({start, end, name + " event " + QByteArray::number(type)});
            if (recent.size() > 256)
                recent.pop_front();
        }
        return result;
    }
    // The events that ran in [from, to], with their times, and how much of it none of them took.
    QByteArray describe(qint64 from, qint64 to) const
    {
        QByteArray text;
        qint64 busy = 0;
        for (const Span& span : recent) {
            if (span.end < from || span.start > to)
                continue;
            busy += std::min(span.end, to) - std::max(span.start, from);
            text += QByteArray::number(static_cast<double>(span.end - span.start) / 1e6, 'f', 1) + " ms " +
                    span.what + "; ";
        }
        return text + "outside events " +
               QByteArray::number(static_cast<double>(to - from - busy) / 1e6, 'f', 1) + " ms";
    }
    // The GUI thread's time on a core, and its time waiting in the run queue for one (the kernel's
    // schedstat, counted when the thread gets a core again); the rest of an event's time the thread was
    // blocked (a lock, or the raster painter's helper threads).
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 runQueueNs()
    {
        if (m_schedStat < 0)
            m_schedStat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        char text[96] = {};
        if (m_schedStat < 0 || ::pread(m_schedStat, text, sizeof text - 1, 0) <= 0)
            return 0;
        long long running = 0;
        long long waiting = 0;
        std::sscanf(text, "%lld %lld", &running, &waiting);
        return waiting;
    }
    int m_schedStat = -1;
    double slowest = 0.0;
    QByteArray slowestWhat;
    QElapsedTimer clock;
    int depth = 0;
    std::deque<Span> recent;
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
    QByteArray worstGapWhat;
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
        // The empty folder read to its end, so that its end is not taken for the clinic's.
        QElapsedTimer waited;
        waited.start();
        while (window.clinicFolder()->isLoading() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (window.clinicFolder()->isLoading() || window.tabView()->currentWidget() != window.tableView() ||
            !window.tableView()->isVisible()) {
            state.SkipWithError("the empty folder is not read or the table is not shown");
            break;
        }
        timing->slowest = 0.0;

        ClinicFolder* folder = window.clinicFolder();
        QEventLoop loop;
        QObject::connect(folder, &ClinicFolder::loadingFinished, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        double gap = 0.0;
        QByteArray gapWhat;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double ms = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
            if (ms > gap) {
                gap = ms;
                const qint64 now = timing->clock.nsecsElapsed();
                gapWhat = timing->describe(now - sinceTick.nsecsElapsed(), now);
            }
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
        if (gap > worstGap - 1e-9 && gap >= static_cast<double>(sinceTick.nsecsElapsed()) / 1e6)
            worstGapWhat = gapWhat;
        if (timing->slowest > worstEvent) {
            worstEvent = timing->slowest;
            worstWhat = timing->slowestWhat;
        }
        rows = folder->model()->rowCount();
        if (rows != kDocuments) {
            state.SkipWithError("not every document is in the table");
            break;
        }
        if (!watching)
            g_seconds[threads] = g_seconds.count(threads) ? std::min(g_seconds[threads], seconds) : seconds;
    }
    state.counters["documents"] = static_cast<double>(rows);
    state.counters["gui_max_ms"] = worstGap;
    state.counters["load_ms"] = slowestLoad * 1000.0;
    state.counters["slowest_event_ms"] = worstEvent;
    // What took the GUI thread longest, for the figures' notes (77 is a widget's repaint).
    std::fprintf(stderr, "slowest event %.1f ms: %s\n", worstEvent, worstWhat.constData());
    // What ran during the longest gap (events of 0.1 ms or more; the rest is the loop's own time, or the
    // thread waiting for a core or a lock).
    std::fprintf(stderr, "longest gap %.1f ms: %s\n", worstGap, worstGapWhat.constData());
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
